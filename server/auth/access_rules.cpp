/*
 * Answers yes or no for a caller and a path, for tree data and for picture files, from the
 * arguments alone. Each check lets an admin through first, then demands a signed-in caller.
 */
#include "server/auth/access_rules.h"

namespace quarzel::server {

bool AccessRules::CanRead(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  if (!caller.SignedIn() || path.IsRoot())
    return false;
  // Only the first segment decides, so everything below an allowed entry is readable too.
  const std::string& top = path.Segments().front();
  return top == usersKey || top == gameSettingsKey || top == maxMasterLimitKey;
}

bool AccessRules::CanWrite(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  // At least two segments are needed, so "users" itself cannot be written.
  if (!caller.SignedIn() || path.Depth() < 2)
    return false;
  return path.Segments()[0] == usersKey && path.Segments()[1] == caller.uid;
}

bool AccessRules::CanReadFile(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  return caller.SignedIn() && path.Depth() == 2 && path.Segments()[0] == avatarFolder;
}

bool AccessRules::CanWriteFile(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  return caller.SignedIn() && path.Depth() == 2 && path.Segments()[0] == avatarFolder &&
         path.Segments()[1] == caller.uid;
}

}  // namespace quarzel::server
