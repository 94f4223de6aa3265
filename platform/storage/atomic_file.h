#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quarzel {

// Replaces `target` with `contents` so that a crash at any moment leaves either the old
// file or the complete new one: the bytes go to a temporary file in the same folder,
// which is fsynced, renamed over the target, and the folder is fsynced. The folder is
// created when missing. On failure returns false, sets `error` and removes the temporary.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         std::string& error);

// Prefix of the temporary files WriteFileAtomically leaves behind when the process dies
// mid-write: "<file name>.tmp-<pid>-".
std::string TemporaryFilePrefix(const std::filesystem::path& target);

// Removes temporaries of `target` whose writing process is gone.
void RemoveStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace quarzel
