#pragma once

#include <string>
#include <string_view>

#include "server/auth/auth_service.h"
#include "server/storage/tree_path.h"

namespace quarzel::server {

// Who may read and write what. A player reads every player's node and the two
// administrator entries, writes only below its own node and its own picture; the holder of
// the admin credential may do anything. A player's e-mail address is theirs alone: every
// read by another player leaves it out.
class AccessRules {
 public:
  static constexpr const char* usersKey = "users";
  static constexpr const char* emailKey = "email";
  static constexpr const char* gameSettingsKey = "gameSettings";
  static constexpr const char* maxMasterLimitKey = "MaxMastermodeLimit";
  static constexpr const char* avatarFolder = "avatarPicture";

  static bool CanRead(const Caller& caller, const TreePath& path);
  // Whether a stored row (its path in storage form) goes into a read that CanRead allowed:
  // false for users/<uid>/email and anything below it, unless the caller is that player or
  // the admin. Checked for every row a read sends, so it allocates nothing.
  static bool CanReadRow(const Caller& caller, std::string_view rowPath);
  static bool CanWrite(const Caller& caller, const TreePath& path);
  static bool CanReadFile(const Caller& caller, const TreePath& path);
  static bool CanWriteFile(const Caller& caller, const TreePath& path);
};

}  // namespace quarzel::server
