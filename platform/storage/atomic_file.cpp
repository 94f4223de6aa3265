/*
 * Writes a file by filling a uniquely named sibling and renaming it into place, and sweeps up
 * siblings left by dead processes. The writer and the sweeper share one prefix, so they agree on
 * which names belong to a target. Failures come back as a message and false; the sweeper keeps
 * quiet about its own.
 */
#include "platform/storage/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace quarzel {

namespace {

std::string ErrnoText(const std::string& what, const std::filesystem::path& path, int code) {
  return what + " " + path.string() + ": " + std::strerror(code);
}

// Closes the descriptor on every path out of WriteFileAtomically.
class FileDescriptor {
 public:
  // Takes ownership of the descriptor; the negative result of a failed open is accepted and never
  // closed.
  explicit FileDescriptor(int fd_) : fd(fd_) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int Get() const { return fd; }
  // Returns the result of close so the writer can notice a late error. The field becomes -1 even
  // on failure, so the destructor cannot close a number that has since been reused.
  int Close() {
    if (fd < 0) {
      return 0;
    }
    const int result = ::close(fd);
    fd = -1;
    return result;
  }

 private:
  int fd;
};

// Loops because write may take only part: if 4 of 10 bytes go out, the remaining 6 are offered
// again.
bool WriteAll(int fd, std::string_view bytes, int& errorCode) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      errorCode = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string TemporaryFilePrefix(const std::filesystem::path& target) {
  return target.filename().string() + ".tmp-";
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string& error) {
  // Keeps names distinct between calls in one process, as the process id does between processes:
  // settings.json.tmp-4321-0, then settings.json.tmp-4321-1.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot create folder " + folder.string() + ": " + ec.message();
    return false;
  }

  const std::filesystem::path temporary =
      folder / (TemporaryFilePrefix(target) + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)));
  // O_EXCL refuses a name that already exists. Mode 0600 travels with the rename, so the target
  // ends up readable and writable by its owner only.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.Get() < 0) {
    error = ErrnoText("cannot create", temporary, errno);
    return false;
  }
  auto fail = [&](const std::string& what, int code) {
    error = ErrnoText(what, temporary, code);
    file.Close();
    ::unlink(temporary.c_str());
    return false;
  };
  int code = 0;
  if (!WriteAll(file.Get(), contents, code)) {
    return fail("cannot write", code);
  }
  // The bytes must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete data.
  if (::fsync(file.Get()) != 0) {
    return fail("cannot flush", errno);
  }
  if (file.Close() != 0) {
    return fail("cannot close", errno);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int renameError = errno;
    ::unlink(temporary.c_str());
    error = ErrnoText("cannot replace", target, renameError);
    return false;
  }
  // The rename itself is only durable once the folder entry is on disk.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() >= 0) {
    ::fsync(directory.Get());
  }
  return true;
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& target) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string prefix = TemporaryFilePrefix(target);
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    return;
  }
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) {
      continue;
    }
    const std::string rest = name.substr(prefix.size());
    long pid = 0;
    // For "4321-0" this reads 4321 and stops at the dash. Zero and negative numbers are skipped
    // because kill would take them as process groups.
    const auto [end, parseError] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (parseError != std::errc() || end == rest.data() || pid <= 0) {
      continue;
    }
    // A live writer (another window of the game) may still rename its temporary.
    const bool alive = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    // A leftover bearing our own process id is removed too, so this must not run while this
    // process is writing the same target.
    if (alive && pid != ::getpid()) {
      continue;
    }
    std::error_code removeError;
    std::filesystem::remove(entry.path(), removeError);
  }
}

}  // namespace quarzel
