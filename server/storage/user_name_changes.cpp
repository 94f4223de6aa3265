/*
 * Keeps the index of folded display names, one uid to a name, in step with writes to the tree.
 * Replaced notes which name each touched account holds afterwards, and a later call overrides an
 * earlier one for the same uid, so calls have to follow the order of the write. Apply turns these
 * notes into releases, checks and inserts on the caller's transaction. BuildIndex fills the index
 * from the stored leaves and, unlike Apply, settles duplicates by choosing a holder instead of
 * throwing.
 */
#include "server/storage/user_name_changes.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/core/api_error.h"
#include "server/core/text_rules.h"
#include "server/storage/store.h"

namespace quarzel::server {
namespace {

// What a stored leaf at users/<uid>/username claims.
struct Claim {
  std::optional<std::string> folded;  // nullopt: nothing (not a string, or empty)
  std::string problem;                // why a string is not a name a player may hold
};

Claim ClaimOf(const std::string& valueText) {
  // With exceptions turned off, text that is not JSON parses to a discarded value, which is not a
  // string and so claims nothing.
  const nlohmann::json value = nlohmann::json::parse(valueText, nullptr, false);
  if (!value.is_string())
    return {};
  const std::string& name = value.get_ref<const std::string&>();
  if (name.empty())
    return {};
  // The one character PostgreSQL's text cannot hold, so no index could keep such a name.
  if (name.find('\0') != std::string::npos)
    return {std::nullopt, "a user name may not hold U+0000"};
  return {TextRules::FoldCase(name), {}};
}

[[noreturn]] void Taken() {
  throw ApiError(409, "UserNameTaken", "this user name is taken");
}

}  // namespace

std::optional<std::string> UserNameChanges::NameOwner(const std::string& rowPath) {
  const std::string_view path(rowPath);
  const std::string_view users = std::string_view(usersKey);
  // The size test comes first so that path[users.size()] is in range and at least one character
  // follows the slash.
  if (path.size() <= users.size() + 1 || path.substr(0, users.size()) != users ||
      path[users.size()] != '/')
    return std::nullopt;
  const std::string_view rest = path.substr(users.size() + 1);
  const std::size_t slash = rest.find('/');
  // "users/u1/username" leaves "u1/username" and yields u1. "users/u1/username/x" is refused,
  // because everything after the first slash has to equal the key.
  if (slash == std::string_view::npos || slash == 0 || rest.substr(slash + 1) != nameKey)
    return std::nullopt;
  return std::string(rest.substr(0, slash));
}

void UserNameChanges::Replaced(const TreePath& path, const std::vector<TreeRow>& rows) {
  const auto claimed = [](const TreeRow& row) {
    Claim claim = ClaimOf(row.value);
    // Has to be looked at before folded: a name with U+0000 also has no folded form and would
    // otherwise pass for an account without a name.
    if (!claim.problem.empty())
      throw ApiError(400, "InvalidUserName", claim.problem);
    return std::move(claim.folded);
  };
  const std::vector<std::string>& segments = path.Segments();
  if (segments.empty() || (segments.size() == 1 && segments[0] == usersKey)) {
    // Notes from earlier calls are void once the whole list is replaced. Accounts missing from the
    // rows need no entry, since Apply clears the entire index in this case.
    all = true;
    names.clear();
    for (const TreeRow& row : rows) {
      if (std::optional<std::string> uid = NameOwner(row.path))
        names[*uid] = claimed(row);
    }
    return;
  }
  if (segments.size() < 2 || segments[0] != usersKey)
    return;
  const std::string& uid = segments[1];
  if (segments.size() == 2 || (segments.size() == 3 && segments[2] == nameKey)) {
    // Stays nullopt when the rows hold no name leaf, as on a delete; the entry is still stored so
    // that Apply frees the old name.
    std::optional<std::string> folded;
    const std::string leaf = std::string(usersKey) + "/" + uid + "/" + nameKey;
    for (const TreeRow& row : rows) {
      if (row.path == leaf)
        folded = claimed(row);
    }
    names[uid] = std::move(folded);
  } else if (segments[2] == nameKey && !rows.empty()) {
    names[uid] = std::nullopt;  // a subtree below the name: the name's leaf gives way
  }
}

void UserNameChanges::Apply(RowTransaction& tx) const {
  // An empty map is not enough to stop here: deleting the users list leaves no names but still has
  // to clear the index.
  if (!all && names.empty())
    return;
  std::vector<UserNameEntry> claims;
  std::map<std::string, std::string> holders;  // folded → uid, of this write
  for (const auto& [uid, folded] : names) {
    if (!folded)
      continue;
    // Two uids in one write with the same folded name, such as "Ann" and "ANN", are refused before
    // the index is touched.
    if (!holders.emplace(*folded, uid).second)
      Taken();
    claims.push_back({*folded, uid});
  }
  if (all) {
    // No other write of a name runs meanwhile: each holds the users list at least shared.
    tx.ClearUserNames();
  } else {
    std::vector<std::string> folded;
    folded.reserve(claims.size());
    for (const UserNameEntry& claim : claims)
      folded.push_back(claim.folded);
    // Includes accounts that end up without a name, which claims leaves out, because their old
    // entry has to go too.
    std::vector<std::string> uids;
    uids.reserve(names.size());
    for (const auto& entry : names)
      uids.push_back(entry.first);
    // The order matters. Locking first keeps another write from claiming a name between the check
    // and the insert. Releasing before the check lets two accounts swap "ann" and "bob" in one
    // write, as neither old entry is left to clash.
    tx.LockUserNames(folded);
    tx.ReleaseUserNames(uids);
    if (!claims.empty()) {
      for (const UserNameEntry& held : tx.UserNameHolders(folded)) {
        const auto mine = holders.find(held.folded);
        if (mine != holders.end() && mine->second != held.uid)
          Taken();
      }
    }
  }
  if (!claims.empty())
    tx.InsertUserNames(claims);
}

UserNameChanges::IndexReport UserNameChanges::BuildIndex(RowTransaction& tx) {
  IndexReport report;
  if (tx.GetMeta(indexedMetaKey))
    return report;
  std::vector<UserNameEntry> found;
  for (const TreeRow& row : tx.SelectUserNameRows()) {
    std::optional<std::string> uid = NameOwner(row.path);
    if (!uid)
      continue;
    Claim claim = ClaimOf(row.value);
    if (!claim.problem.empty())
      ++report.unindexed;
    if (claim.folded)
      found.push_back({std::move(*claim.folded), std::move(*uid)});
  }
  // Puts equal names side by side with the lowest uid first, which the loop below relies on: from
  // (ann, u2) and (ann, u1), u1 is kept and u2 becomes a loser.
  std::sort(found.begin(), found.end(), [](const UserNameEntry& a, const UserNameEntry& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.uid < b.uid;
  });
  std::vector<UserNameEntry> kept;
  kept.reserve(found.size());
  for (UserNameEntry& entry : found) {
    if (!kept.empty() && kept.back().folded == entry.folded)
      report.losers.push_back(std::move(entry.uid));
    else
      kept.push_back(std::move(entry));
  }
  tx.ClearUserNames();
  if (!kept.empty())
    tx.InsertUserNames(kept);
  // Written through the same transaction as the entries; later calls find it and return with built
  // still false.
  tx.SetMeta(indexedMetaKey, "1");
  report.built = true;
  report.names = kept.size();
  return report;
}

}  // namespace quarzel::server
