#pragma once

#include <optional>
#include <string>

#include "tools/virelle_sandbox/sandbox_api.h"

namespace virelle {

struct SandboxCredentialsLoad {
  std::optional<SandboxCredentials> credentials;
  std::string error;
};

// Reads {"apiKey": ..., "apiSecret": ...} from a file that only its owner may read or write,
// the same file the game can be pointed at. Errors never quote the file's content.
SandboxCredentialsLoad ReadSandboxCredentialsFile(const std::string& path);

}  // namespace virelle
