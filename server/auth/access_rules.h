#pragma once

#include <string>

#include "server/auth/auth_service.h"
#include "server/storage/tree_path.h"

namespace quarzel::server {

// Who may read and write what. A player reads every player's node and the two
// administrator entries, writes only below its own node and its own picture; the holder of
// the admin credential may do anything.
class AccessRules {
 public:
  static constexpr const char* usersKey = "users";
  static constexpr const char* gameSettingsKey = "gameSettings";
  static constexpr const char* maxMasterLimitKey = "MaxMastermodeLimit";
  static constexpr const char* avatarFolder = "avatarPicture";

  static bool CanRead(const Caller& caller, const TreePath& path);
  static bool CanWrite(const Caller& caller, const TreePath& path);
  static bool CanReadFile(const Caller& caller, const TreePath& path);
  static bool CanWriteFile(const Caller& caller, const TreePath& path);
};

}  // namespace quarzel::server
