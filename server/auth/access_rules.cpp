/*
 * Decides each access from the caller and path alone, letting the admin through first. Tree reads
 * take two steps: CanRead admits a request by its top key, then CanReadRow filters its rows.
 */
#include "server/auth/access_rules.h"

namespace quarzel::server {

bool AccessRules::CanRead(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  // The root has no segments, so this must precede front().
  if (!caller.SignedIn() || path.IsRoot())
    return false;
  const std::string& top = path.Segments().front();
  return top == usersKey || top == gameSettingsKey || top == maxMasterLimitKey;
}

bool AccessRules::CanReadRow(const Caller& caller, std::string_view rowPath) {
  if (caller.admin)
    return true;
  const std::string_view users = usersKey;
  if (rowPath.size() <= users.size() || !rowPath.starts_with(users) ||
      rowPath[users.size()] != '/') {
    return true;
  }
  const std::string_view below = rowPath.substr(users.size() + 1);
  const std::size_t slash = below.find('/');
  if (slash == std::string_view::npos)
    return true;
  const std::string_view key = below.substr(slash + 1);
  const std::string_view email = emailKey;
  // For "users/u1/email/x" the key is "email/x", which matches; "emailVerified" does not, because
  // the character after "email" must be '/' or the end.
  if (!key.starts_with(email) || (key.size() > email.size() && key[email.size()] != '/'))
    return true;
  return below.substr(0, slash) == caller.uid;
}

bool AccessRules::CanWrite(const Caller& caller, const TreePath& path) {
  if (caller.admin)
    return true;
  // Depth 2 keeps a player from replacing the whole users node and makes Segments()[1] valid
  // below.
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
  // Exactly avatarPicture/<uid>: nothing deeper is writable.
  return caller.SignedIn() && path.Depth() == 2 && path.Segments()[0] == avatarFolder &&
         path.Segments()[1] == caller.uid;
}

}  // namespace quarzel::server
