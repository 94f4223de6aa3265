#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quarzel::fuzz {

// A folder of this process's own for targets that read files, on the memory file system
// when there is one (millions of small writes), emptied before each input.
class FuzzFolder {
 public:
  explicit FuzzFolder(std::string_view name) {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec))
      base = std::filesystem::temp_directory_path();
    path = base / ("quarzel-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path, ec);
  }
  ~FuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }

  // Removes everything an earlier input left (moved-aside copies, temporaries).
  void Empty() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
      std::filesystem::remove_all(entry.path(), ec);
  }

 private:
  std::filesystem::path path;
};

}  // namespace quarzel::fuzz
