/*
 * Runs the game's cloud calls (accounts, player records, settings, avatars, push) as coroutine
 * routines that report through callbacks. Awake claims the single instance and checks the
 * services; the database and account handles exist only after that check answers Available. A
 * public call hands a routine and a shared Outcome to Operation, which waits out an error pause,
 * awaits the routine and then runs the report the Outcome holds. Routines send a request, wait for
 * its slot to fill and set the Outcome. Push sending goes through send() instead, outside
 * Operation, with no callback and no error pause.
 */
#include "backend/cloud/backend_manager.h"

#include <algorithm>
#include <iostream>

#include "backend/cloud/avatar_codec.h"
#include "backend/cloud/cloud_json.h"
#include "backend/cloud/match_entry_key.h"
#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/routine_waits.h"
#include "platform/engine/single_instance.h"

namespace quarzel {
namespace {

// A service answer the routine polls for once per frame.
template <typename T>
struct Awaited {
  // Set last by Fill, so a routine that sees it true can read value. Each request makes its own
  // slot; sharing one between two requests would let the first answer release both waits.
  bool done = false;
  T value{};
};

// Builds the callback that puts an answer into the slot. The callback holds its own shared
// reference, so an answer that comes after the waiting routine is gone still writes to live
// memory.
template <typename T>
std::function<void(T)> Fill(const std::shared_ptr<Awaited<T>>& slot) {
  return [slot](T value) {
    slot->value = std::move(value);
    slot->done = true;
  };
}

template <typename T>
auto Arrived(const std::shared_ptr<Awaited<T>>& slot) {
  // Answers come through the main-thread queue, which wakes a sleeping game.
  return WaitUntilWoken([slot] { return slot->done; });
}

// A uid names one node: a single key, so a hostile id cannot reach another path.
bool IsSingleKey(const std::string& key) {
  if (key.empty() || key.size() > 768 || key == "." || key == "..")
    return false;
  for (char ch : key) {
    // Without the unsigned cast, a UTF-8 byte such as 0xC3 would be -61 where char is signed, fall
    // below 0x20 and be refused as a control character. Non-ASCII ids are meant to pass; "abc/def"
    // is not.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '.' || ch == '$' || ch == '#' || ch == '[' ||
        ch == ']')
      return false;
  }
  return true;
}

}  // namespace

// Within the initialisers, services and log name the parameters, which hide the members of the
// same name. An empty log falls back to stderr, so the rest of the class calls log without testing
// it. The clock is a replaceable function, and match keys are made from it.
BackendManager::BackendManager(std::shared_ptr<CloudServices> services, Log log)
    : services(std::move(services)),
      log(log ? std::move(log)
              : Log([](const std::string& line) { std::cerr << "backend: " << line << "\n"; })),
      now([] { return std::chrono::system_clock::now(); }) {}

BackendManager* BackendManager::Instance() {
  return SingleInstance<BackendManager>::Get();
}

// An instance that loses the claim returns before touching the services. Its auth and database
// stay null, so an operation called on it ends in the error report rather than in a request.
void BackendManager::Awake() {
  if (!SingleInstance<BackendManager>::Claim(*this))
    return;
  owner = true;
  if (!services) {
    dependencies = DependencyCheck{DependencyStatus::UnavailableMissing, "no cloud services"};
    log("cloud services unavailable: none configured");
    return;
  }
  // The check answers later, possibly after this object is destroyed, so the lambda tests the weak
  // pointer before using this. The pointer is taken here because weak_from_this is still empty
  // inside a constructor.
  std::weak_ptr<Behaviour> self = weak_from_this();
  services->CheckAndFixDependencies([this, self](const DependencyCheck& check) {
    if (self.expired())
      return;
    dependencies = check;
    if (check.status == DependencyStatus::Available) {
      InitializeBackend();
    } else {
      log("cloud services unavailable (" + ToName(check.status) + "): " + check.detail);
    }
  });
}

// Reached only from an Available dependency check. It fills the handles the operations depend on:
// Operation tests auth and database for all of them, but not storage, so a null storage leaves
// everything except avatars working and the avatar routines test it themselves.
void BackendManager::InitializeBackend() {
  services->SetAnalyticsCollectionEnabled(true);
  std::weak_ptr<Behaviour> self = weak_from_this();
  if (PushService* push = services->Messaging()) {
    push->AddHandlers(
        [this, self](const std::string& sender, const std::string& token) {
          if (!self.expired())
            OnTokenReceived(sender, token);
        },
        [this, self](const std::string& sender, const PushMessage& message) {
          if (!self.expired())
            OnMessageReceived(sender, message);
        });
  }
  auth = services->DefaultAuth();
  database = services->DatabaseRoot();
  storage = services->StorageForBucket(services->StorageBucket());
  if (storage == nullptr)
    log("the storage bucket address is not usable; avatar pictures will fail");
  // msg has to be assigned before send(), because SendRoutine waits for it to become non-null.
  msg = services->DefaultServerMessaging();
  send();
}

// ---- shared steps ----

Routine BackendManager::Operation(std::string name, OutcomePtr outcome, Routine body, bool admit) {
  // admit is false only for a repeated GetUser, which skips both the error pause and the service
  // check because its first attempt has passed them.
  if (admit) {
    const double wait = backoffs[name].notBefore - GetEngine().UnscaledTime();
    if (wait > 0)
      co_await WaitForSecondsRealtime(wait);
    // Tested after the pause, so services that became ready during the wait are used. Routine
    // bodies call auth and database without null tests of their own and rely on this check coming
    // first.
    if (auth == nullptr || database == nullptr) {
      log(name + ": cloud services unavailable" +
          (dependencies ? " (" + ToName(dependencies->status) + ": " + dependencies->detail + ")"
                        : std::string(" (check not answered yet)")));
      // Reports are never synchronous with the call.
      co_await NextFrame();
      Reported(name, false);
      outcome->report();
      co_return;
    }
  }
  // The routine and this function share the Outcome: the body sets it and the lines below read it.
  // A body that returns early without setting a report leaves the one given when the Outcome was
  // made, which is the caller's error callback.
  co_await std::move(body);
  // A refusal can happen before the body has waited for anything, so one frame is let pass to keep
  // the callback from running inside the caller's own call.
  if (outcome->refused)
    co_await NextFrame();
  // Counted before the report runs, so a callback that immediately starts the same operation again
  // meets the updated pause. An Outcome with no success value leaves the pause as it was.
  if (outcome->succeeded)
    Reported(name, *outcome->succeeded);
  outcome->report();
}

// Keeps one pause per operation name, not per argument: a failed GetUser for one player also
// delays the next GetUser for another, while GetCoins is unaffected. One success clears the pause
// completely.
void BackendManager::Reported(const std::string& operation, bool success) {
  Backoff& backoff = backoffs[operation];
  if (success) {
    backoff = {};
    return;
  }
  // From a pause of 0 the doubling gives 0, which the lower limit raises to the first pause. With
  // limits of 1 and 8 seconds, failures in a row would give 1, 2, 4, 8 and 8.
  backoff.pause = std::clamp(backoff.pause * 2, kFirstErrorPause, kMaxErrorPause);
  backoff.notBefore = GetEngine().UnscaledTime() + backoff.pause;
}

// Returns an empty string, after logging, when nobody is signed in. Callers must turn that into a
// refusal: an empty uid passed to UserPath would no longer name a player's own node.
std::string BackendManager::SignedInUid(const std::string& operation) const {
  std::string uid = auth ? auth->CurrentUserId() : std::string();
  if (uid.empty())
    log(operation + ": nobody is signed in");
  return uid;
}

// Joins the parts without checking them, so uid must come from the signed-in account or have
// passed IsSingleKey. An empty key names the whole player record; the key "Matches/" plus an entry
// name reaches one level deeper.
std::string BackendManager::UserPath(const std::string& uid, const std::string& key) const {
  std::string path = std::string(usersTableName) + "/" + uid;
  if (!key.empty())
    path += "/" + key;
  return path;
}

// ---- accounts ----

void BackendManager::LoginUser(std::string email, std::string password,
                               std::function<void(LoginResult)> callback) {
  // The last lambda captures this function's parameters by reference and moves from them, so it
  // must run before LoginUser returns, and only once. The error lambda may run much later and
  // therefore holds a copy of the callback. The other Run calls follow the same pattern.
  Run(
      "LoginUser", [callback] { callback(LoginResult::Error); },
      [&](OutcomePtr out) {
        return LoginRoutine(std::move(out), std::move(email), std::move(password), callback);
      });
}

// Parameters are taken by value because a coroutine keeps its own copies across co_await;
// references to the caller's arguments would dangle after the first wait. Both failure branches
// return without calling End, which leaves LoginResult::Error as the report.
Routine BackendManager::LoginRoutine(OutcomePtr out, std::string email, std::string password,
                                     std::function<void(LoginResult)> callback) {
  auto answer = std::make_shared<Awaited<CloudOutcome>>();
  auth->SignIn(email, password, Fill(answer));
  co_await Arrived(answer);
  if (answer->value.status == CloudStatus::Faulted) {
    log("sign-in failed: " + answer->value.error);
    co_return;
  }
  if (answer->value.status == CloudStatus::Cancelled) {
    log("sign-in was cancelled");
    co_return;
  }
  // The wallet is held weakly and may be gone; sign-in succeeds without it. The hook runs before
  // the callback, so focus refresh is already enabled when the caller learns of the success.
  if (auto hooks = wallet.lock())
    hooks->EnableFocusRefresh();
  out->End(true, [callback] { callback(LoginResult::Successfull); });
}

void BackendManager::RegisterUser(User user, std::function<void(RegisterResult, User)> callback) {
  Run(
      "RegisterUser", [callback, user] { callback(RegisterResult::Error, user); },
      [&](OutcomePtr out) { return RegisterRoutine(std::move(out), user, callback); });
}

// Creates the account only. The player record is written separately by WriteUser, and the user is
// handed back unchanged so that the caller can go on to that step.
Routine BackendManager::RegisterRoutine(OutcomePtr out, User user,
                                        std::function<void(RegisterResult, User)> callback) {
  auto answer = std::make_shared<Awaited<CloudOutcome>>();
  auth->SignUp(user.email, user.password, Fill(answer));
  co_await Arrived(answer);
  const bool ok = answer->value.Succeeded();
  if (!ok)
    log(std::string("registration ") +
        (answer->value.status == CloudStatus::Cancelled ? "was cancelled" : "failed: ") +
        answer->value.error);
  out->End(ok, [callback, user, ok] {
    callback(ok ? RegisterResult::Successfull : RegisterResult::Error, user);
  });
}

void BackendManager::WriteUser(User user, std::function<void(WriteUserResult, User)> callback) {
  Run(
      "WriteUser", [callback, user] { callback(WriteUserResult::Error, user); },
      [&](OutcomePtr out) { return WriteUserRoutine(std::move(out), user, callback); });
}

// Replaces the signed-in player's whole node, so keys absent from the new JSON disappear. For that
// reason it may need a second write, to restore avatar sizes uploaded in this session.
Routine BackendManager::WriteUserRoutine(OutcomePtr out, User user,
                                         std::function<void(WriteUserResult, User)> callback) {
  const std::string uid = SignedInUid("WriteUser");
  if (uid.empty()) {
    out->Refuse();
    co_return;
  }
  auto answer = std::make_shared<Awaited<CloudOutcome>>();
  database->SetRawJson(UserPath(uid, ""), UserToJson(user), Fill(answer));
  co_await Arrived(answer);
  if (answer->value.code == kUserNameTakenCode) {
    // The server answered as it should: nothing for the error pause to slow down.
    log("writing the player record: the user name is another player's");
    out->EndUncounted([callback, user] { callback(WriteUserResult::NameTaken, user); });
    co_return;
  }
  bool ok = answer->value.Succeeded();
  if (!ok)
    log("writing the player record failed: " + answer->value.error);
  // The replace removed the avatar size keys; the picture they describe is still stored.
  const auto sizes = uploadedAvatarSizes.find(uid);
  // The sizes are looked up after the first write has answered, so an upload begun during that
  // wait is included. Update changes just the two named keys, where another Set on the record
  // would wipe what was just written. The final result covers both writes: a failed restore is
  // reported as Error although the record itself was stored.
  if (ok && sizes != uploadedAvatarSizes.end()) {
    auto restored = std::make_shared<Awaited<CloudOutcome>>();
    database->Update(UserPath(uid, ""),
                     nlohmann::json{{"avatarWidth", sizes->second.first},
                                    {"avatarLength", sizes->second.second}},
                     Fill(restored));
    co_await Arrived(restored);
    ok = restored->value.Succeeded();
    if (!ok)
      log("putting the avatar size back after the record write failed: " + restored->value.error);
  }
  out->End(ok, [callback, user, ok] {
    callback(ok ? WriteUserResult::Successfull : WriteUserResult::Error, user);
  });
}

// ---- player reads ----

void BackendManager::GetUser(std::string uid,
                             const std::function<void(User, ReadUserResult)>& callback) {
  StartGetUser(std::move(uid), callback, 0);
}

void BackendManager::StartGetUser(std::string uid,
                                  const std::function<void(User, ReadUserResult)>& callback,
                                  int repeat) {
  // Does not use Run because it has to pass the repeat number and choose whether the attempt is
  // admitted. Each attempt gets a fresh Outcome.
  auto out = std::make_shared<Outcome>([callback] { callback(User{}, ReadUserResult::Error); });
  // A repeat is part of the read already admitted.
  StartRoutine(Operation("GetUser", out, GetUserRoutine(out, std::move(uid), callback, repeat),
                         repeat == 0));
}

Routine BackendManager::GetUserRoutine(OutcomePtr out, std::string uid,
                                       std::function<void(User, ReadUserResult)> callback,
                                       int repeat) {
  if (repeat > 0)
    co_await WaitForSecondsRealtime(kGetUserRepeatPause);
  // Unlike the calls that use the signed-in uid, this one comes from the caller, so it is checked
  // before it becomes part of a path. Only its first 64 bytes go to the log.
  if (!IsSingleKey(uid)) {
    log("GetUser: not a user id: \"" + uid.substr(0, 64) + "\"");
    out->Refuse();
    co_return;
  }
  auto answer = std::make_shared<Awaited<DatabaseRead>>();
  database->Get(UserPath(uid, ""), Fill(answer));
  co_await Arrived(answer);
  // A reference into the slot, valid through the parsing below because the coroutine's own answer
  // pointer keeps the slot alive.
  const DatabaseRead& read = answer->value;
  if (!read.outcome.Succeeded() || !read.value || !read.value->is_object()) {
    log("GetUser " + uid + ": " +
        (!read.outcome.Succeeded() ? "read failed: " + read.outcome.error
                                   : std::string("no player record")));
    co_return;
  }
  const nlohmann::json& node = *read.value;
  // A single key means the record is probably still being written. Attempts are numbered from 0,
  // so a limit of 3 would allow four reads in all: the first and three repeats.
  if (node.size() == 1) {
    // Registration writes the avatar size and the record at the same moment: read again.
    if (repeat < kMaxGetUserRepeats) {
      StartGetUser(uid, callback, repeat + 1);
    } else {
      log("GetUser " + uid + ": the record still holds a single key after " +
          std::to_string(kMaxGetUserRepeats) + " repeats; giving up");
    }
    // Every attempt reports for itself. This one ends with Error even when a repeat has been
    // started, so a caller can receive Errors before the final answer. Ending uncounted keeps a
    // half-written record from lengthening the error pause.
    out->EndUncounted([callback] { callback(User{}, ReadUserResult::Error); });
    co_return;
  }
  User user;
  bool ok = true;
  // A missing key leaves the field at its default, while a key that is present but unreadable
  // fails the whole read. Parsing carries on after a bad value, so each bad counter is logged.
  const auto integer = [&](const char* key, std::int32_t* target) {
    if (!node.contains(key))
      return;
    const auto value = ReadInt32(node[key]);
    if (value) {
      *target = *value;
    } else {
      log("GetUser " + uid + ": " + key + " is not a whole number");
      ok = false;
    }
  };
  if (node.contains("username"))
    user.username = ValueText(node["username"]);
  if (node.contains("email"))
    user.email = ValueText(node["email"]);
  integer("totalGamesPlayed", &user.totalGamesPlayed);
  integer("wins", &user.wins);
  integer("coins", &user.coins);
  integer("TotalEarnedCoins", &user.TotalEarnedCoins);
  out->End(ok, [callback, user, ok] {
    callback(ok ? user : User{}, ok ? ReadUserResult::Successfull : ReadUserResult::Error);
  });
}

void BackendManager::GetUsers(
    std::function<void(std::vector<LeaderBoardUser>, GetUsersResult)> callback) {
  Run(
      "GetUsers", [callback] { callback({}, GetUsersResult::Error); },
      [&](OutcomePtr out) { return GetUsersRoutine(std::move(out), callback); });
}

// Downloads the whole users node and builds a row per valid record. Rows arrive in key order,
// since the JSON object iterates its keys sorted; ranking is left to the receiver. Skipped records
// do not change the result, so Successfull can come with fewer rows than there are players, or
// none.
Routine BackendManager::GetUsersRoutine(
    OutcomePtr out, std::function<void(std::vector<LeaderBoardUser>, GetUsersResult)> callback) {
  auto answer = std::make_shared<Awaited<DatabaseRead>>();
  database->Get(usersTableName, Fill(answer));
  co_await Arrived(answer);
  const DatabaseRead& read = answer->value;
  if (!read.outcome.Succeeded() || !read.value || !read.value->is_object()) {
    log(std::string("GetUsers: ") +
        (!read.outcome.Succeeded() ? "read failed: " + read.outcome.error : "no users node"));
    co_return;
  }
  std::vector<LeaderBoardUser> rows;
  for (const auto& item : read.value->items()) {
    // Named, not a structured binding: the lambdas below capture it.
    const std::string& uid = item.key();
    const nlohmann::json& node = item.value();
    if (!node.is_object()) {
      log("GetUsers: skipping " + uid + ", not a player record");
      continue;
    }
    LeaderBoardUser row;
    row.userID = uid;
    if (node.contains("username"))
      row.username = ValueText(node["username"]);
    bool valid = true;
    const auto integer = [&](const char* key, std::int32_t* target) {
      if (!node.contains(key))
        return;
      const auto value = ReadInt32(node[key]);
      if (value)
        *target = *value;
      else
        valid = false;
    };
    integer("totalGamesPlayed", &row.totalGamesPlayed);
    integer("wins", &row.wins);
    integer("TotalEarnedCoins", &row.TotalEarnedCoins);
    if (!valid) {
      // One damaged record should not take the whole leaderboard down.
      log("GetUsers: skipping " + uid + ", a counter is not a whole number");
      continue;
    }
    rows.push_back(std::move(row));
  }
  out->End(true, [callback, rows = std::move(rows)]() mutable {
    callback(std::move(rows), GetUsersResult::Successfull);
  });
}

// ---- single-value reads ----

void BackendManager::GetCoins(const std::string& /*uid*/, CoinCallback callback) {
  // The uid argument is ignored here and in the three getters below: the value read belongs to the
  // signed-in player, whichever id is passed.
  ReadInt("GetCoins", "coins", Missing::Zero, std::move(callback));
}

void BackendManager::GetTotalEarnedCoins(const std::string& /*uid*/, CoinCallback callback) {
  ReadInt("GetTotalEarnedCoins", "TotalEarnedCoins", Missing::Zero, std::move(callback));
}

void BackendManager::GetTotalMasterWins(const std::string& /*uid*/, CoinCallback callback) {
  // Also starts a settings refresh as a separate operation. Neither waits for the other, so the
  // win count can arrive before the new settings do.
  GetGameSettings();
  ReadInt("GetTotalMasterWins", "MasterWins", Missing::Zero, std::move(callback));
}

void BackendManager::GetTotalMasterLose(const std::string& /*uid*/, CoinCallback callback) {
  ReadInt("GetTotalMasterLose", "MasterLose", Missing::Zero, std::move(callback));
}

void BackendManager::GetMaxMasterLimit(CoinCallback callback) {
  // An empty key marks the root entry rather than one below the player.
  ReadInt("GetMaxMasterLimit", "", Missing::Error, std::move(callback));
}

void BackendManager::ReadInt(std::string operation, std::string key, Missing missing,
                             CoinCallback callback) {
  Run(
      operation, [callback] { callback(0, CoinResult::Error); },
      [&](OutcomePtr out) {
        return ReadIntRoutine(std::move(out), operation, std::move(key), missing, callback);
      });
}

// Reads one whole number, from the root limit entry or from a key of the signed-in player. The
// root entry needs no sign-in, so an empty path can only mean that no uid was found.
Routine BackendManager::ReadIntRoutine(OutcomePtr out, std::string operation, std::string key,
                                       Missing missing, CoinCallback callback) {
  std::string path;
  if (key.empty()) {
    path = "MaxMastermodeLimit";
  } else {
    const std::string uid = SignedInUid(operation);
    if (!uid.empty())
      path = UserPath(uid, key);
  }
  if (path.empty()) {
    out->Refuse();
    co_return;
  }
  auto answer = std::make_shared<Awaited<DatabaseRead>>();
  database->Get(path, Fill(answer));
  co_await Arrived(answer);
  const DatabaseRead& read = answer->value;
  if (!read.outcome.Succeeded()) {
    log(operation + ": read failed: " + read.outcome.error);
    co_return;
  }
  // The read worked but nothing is stored there. For a player counter that is normal: a player
  // without a "coins" key gets 0 and Successfull. For the root limit, 0 would be mistaken for a
  // real limit, so it is reported as Error.
  if (!read.value) {
    const bool zero = missing == Missing::Zero;
    if (!zero)
      log(operation + ": " + path + " is not set");
    out->End(zero,
             [callback, zero] { callback(0, zero ? CoinResult::Successfull : CoinResult::Error); });
    co_return;
  }
  const auto value = ReadInt32(*read.value);
  if (!value) {
    log(operation + ": " + path + " is not a whole number");
    co_return;
  }
  out->End(true, [callback, v = *value] { callback(v, CoinResult::Successfull); });
}

// ---- game settings ----

void BackendManager::GetGameSettings() {
  Run(
      "GetGameSettings", [] {},
      [&](OutcomePtr out) { return GameSettingsRoutine(std::move(out)); });
}

Routine BackendManager::GameSettingsRoutine(OutcomePtr out) {
  auto answer = std::make_shared<Awaited<DatabaseRead>>();
  database->Get(gameSettingsTableName, Fill(answer));
  co_await Arrived(answer);
  const DatabaseRead& read = answer->value;
  if (!read.outcome.Succeeded() || !read.value) {
    log(std::string("game settings: ") +
        (read.outcome.Succeeded() ? "no gameSettings node" : "read failed: " + read.outcome.error) +
        "; keeping the previous ones");
    co_return;
  }
  auto settings = DeserializeGameSettings(*read.value);
  if (!settings) {
    log("game settings: playMasterTimer is not a whole number; keeping the previous ones");
    co_return;
  }
  // Replaced only once the new settings have parsed completely, so a failed refresh keeps the
  // previous ones. The assignment precedes the report, so ModeChange listeners already find the
  // new settings.
  gameSettings = std::move(settings);
  out->End(true, [] {
    if (GameManager* game = GameManager::Instance())
      game->ModeChange.Raise();
  });
}

// Missing parts get defaults: no palette gives three empty colour strings, and an absent or null
// timer gives 0. Only a timer that is present and not a whole number yields nullopt, which makes
// the caller keep its old settings.
std::optional<GameSettings> BackendManager::DeserializeGameSettings(
    const nlohmann::json& snapshot) {
  std::string primary, secondary, background;
  if (snapshot.is_object() && snapshot.contains("colorPalette") &&
      snapshot["colorPalette"].is_object()) {
    const auto& palette = snapshot["colorPalette"];
    const auto text = [&](const char* key) {
      return palette.contains(key) ? ValueText(palette[key]) : std::string();
    };
    primary = text("primary");
    secondary = text("secondary");
    background = text("background");
  }
  std::int32_t timer = 0;
  if (snapshot.is_object() && snapshot.contains("playMasterTimer") &&
      !snapshot["playMasterTimer"].is_null()) {
    const auto value = ReadInt32(snapshot["playMasterTimer"]);
    if (!value)
      return std::nullopt;
    timer = *value;
  }
  return GameSettings(timer, ColorPalette(primary, secondary, background));
}

// ---- writes ----

void BackendManager::UpdateTotalCoinsCouroutine(std::int32_t balance, UpdateCallback callback) {
  // Like the five writers below, this stores the number as given and adds nothing to the stored
  // one. To credit 30 coins to a balance of 120, the caller passes 150.
  WriteInt("UpdateTotalCoinsCouroutine", "coins", balance, std::move(callback));
}
void BackendManager::UpdateTotalEarnedCoins(std::int32_t total, UpdateCallback callback) {
  WriteInt("UpdateTotalEarnedCoins", "TotalEarnedCoins", total, std::move(callback));
}
void BackendManager::UpdateTotalMasterWins(std::int32_t count, UpdateCallback callback) {
  WriteInt("UpdateTotalMasterWins", "MasterWins", count, std::move(callback));
}
void BackendManager::UpdateTotalMasterLose(std::int32_t count, UpdateCallback callback) {
  WriteInt("UpdateTotalMasterLose", "MasterLose", count, std::move(callback));
}
void BackendManager::UpdateTotalGamesPlayed(std::int32_t count, UpdateCallback callback) {
  WriteInt("UpdateTotalGamesPlayed", "totalGamesPlayed", count, std::move(callback));
}
void BackendManager::UpdateWins(std::int32_t count, UpdateCallback callback) {
  WriteInt("UpdateWins", "wins", count, std::move(callback));
}

void BackendManager::WriteInt(std::string operation, std::string key, std::int32_t value,
                              UpdateCallback callback) {
  Run(
      operation, [callback] { callback(UpdateData::Error); },
      [&](OutcomePtr out) {
        return WriteIntRoutine(std::move(out), operation, std::move(key), value, callback);
      });
}

// Writes a single key below the signed-in player and leaves the rest of the record alone. Two
// overlapping writes to one key are not merged; the one stored last stands.
Routine BackendManager::WriteIntRoutine(OutcomePtr out, std::string operation, std::string key,
                                        std::int32_t value, UpdateCallback callback) {
  const std::string uid = SignedInUid(operation);
  if (uid.empty()) {
    out->Refuse();
    co_return;
  }
  auto answer = std::make_shared<Awaited<CloudOutcome>>();
  database->Set(UserPath(uid, key), value, Fill(answer));
  co_await Arrived(answer);
  const bool ok = answer->value.Succeeded();
  if (!ok)
    log(operation + " failed: " + answer->value.error);
  out->End(ok, [callback, ok] { callback(ok ? UpdateData::Successfull : UpdateData::Error); });
}

void BackendManager::UpdateMatches(std::string matchDataJson, UpdateCallback callback) {
  Run(
      "UpdateMatches", [callback] { callback(UpdateData::Error); },
      [&](OutcomePtr out) {
        return UpdateMatchesRoutine(std::move(out), std::move(matchDataJson), callback);
      });
}

Routine BackendManager::UpdateMatchesRoutine(OutcomePtr out, std::string json,
                                             UpdateCallback callback) {
  std::string uid = SignedInUid("UpdateMatches");
  if (!uid.empty() && !nlohmann::json::accept(json)) {
    log("UpdateMatches: the match record is not JSON; nothing written");
    // Clearing the uid sends invalid JSON down the same refusal path as a missing sign-in, so
    // nothing is sent in either case.
    uid.clear();
  }
  if (uid.empty()) {
    out->Refuse();
    co_return;
  }
  const std::string key = MatchEntryKey(now());
  auto answer = std::make_shared<Awaited<CloudOutcome>>();
  // The parentheses wrap the text as one JSON string; they do not parse it. A record {"a":1} is
  // therefore stored as a string holding those characters, and a reader has to parse it again.
  database->Set(UserPath(uid, "Matches/" + key), nlohmann::json(json), Fill(answer));
  co_await Arrived(answer);
  const bool ok = answer->value.Succeeded();
  if (!ok)
    log("UpdateMatches failed: " + answer->value.error);
  out->End(ok, [callback, ok] { callback(ok ? UpdateData::Successfull : UpdateData::Error); });
}

// ---- avatars ----

void BackendManager::UploadAvatarPicture(
    PicturePtr picture, std::int32_t width, std::int32_t length,
    std::function<void(AvatarResult, PicturePtr, std::int32_t, std::int32_t)> callback) {
  Run(
      "UploadAvatarPicture",
      [callback, picture, width, length] { callback(AvatarResult::Error, picture, width, length); },
      [&](OutcomePtr out) {
        return UploadAvatarRoutine(std::move(out), picture, width, length, callback);
      });
}

Routine BackendManager::UploadAvatarRoutine(
    OutcomePtr out, PicturePtr picture, std::int32_t width, std::int32_t length,
    std::function<void(AvatarResult, PicturePtr, std::int32_t, std::int32_t)> callback) {
  // Every check ends in the same test: jpeg stays empty unless a player is signed in, the picture
  // and size are valid, storage exists and encoding worked. The last condition assigns jpeg as it
  // tests it, so the order of the chain matters: the picture is dereferenced only after its null
  // check.
  std::string uid = SignedInUid("UploadAvatarPicture");
  std::optional<std::string> jpeg;
  if (!uid.empty()) {
    if (!picture || picture->Empty() || width <= 0 || length <= 0)
      log("UploadAvatarPicture: no picture, or a size that is not positive");
    else if (!storage)
      log("UploadAvatarPicture: no file store for the bucket address");
    else if (!(jpeg = EncodeAvatarJpeg(*picture)))
      log("UploadAvatarPicture: the picture could not be encoded as JPEG");
  }
  if (!jpeg) {
    out->Refuse();
    co_return;
  }
  // Remembered before the first request, so a WriteUser that overlaps this upload can put the
  // sizes back after replacing the record. The entry stays even if a write below fails.
  uploadedAvatarSizes[uid] = {width, length};
  bool ok = true;
  auto widthDone = std::make_shared<Awaited<CloudOutcome>>();
  database->Set(UserPath(uid, "avatarWidth"), width, Fill(widthDone));
  co_await Arrived(widthDone);
  auto lengthDone = std::make_shared<Awaited<CloudOutcome>>();
  database->Set(UserPath(uid, "avatarLength"), length, Fill(lengthDone));
  co_await Arrived(lengthDone);
  auto put = std::make_shared<Awaited<CloudOutcome>>();
  storage->Put(std::string(avatarPicture) + "/" + uid, std::move(*jpeg), "image/jpeg", Fill(put));
  co_await Arrived(put);
  // The three requests ran one after another, and a failure did not stop the later ones. All are
  // checked here, so each error is logged, and a single failure makes the whole upload an Error
  // even if the picture itself was stored.
  for (const auto* step : {&widthDone->value, &lengthDone->value, &put->value}) {
    if (!step->Succeeded()) {
      log("UploadAvatarPicture: " + step->error);
      ok = false;
    }
  }
  out->End(ok, [callback, picture, width, length, ok] {
    callback(ok ? AvatarResult::Successfull : AvatarResult::Error, picture, width, length);
  });
}

void BackendManager::GetAvatarPicture(std::string uid,
                                      std::function<void(PicturePtr, AvatarResult)> callback) {
  Run(
      "GetAvatarPicture", [callback] { callback(nullptr, AvatarResult::Error); },
      [&](OutcomePtr out) { return GetAvatarRoutine(std::move(out), std::move(uid), callback); });
}

// Downloads and decodes the picture stored for any given uid. Storage is tested here because
// Operation checks only auth and database.
Routine BackendManager::GetAvatarRoutine(OutcomePtr out, std::string uid,
                                         std::function<void(PicturePtr, AvatarResult)> callback) {
  if (!IsSingleKey(uid) || !storage) {
    log(!IsSingleKey(uid) ? "GetAvatarPicture: not a user id: \"" + uid.substr(0, 64) + "\""
                          : "GetAvatarPicture: no file store for the bucket address");
    out->Refuse();
    co_return;
  }
  if (auto hooks = wallet.lock())
    hooks->RefreshCloudValues();
  // The signed-in player's own size only sizes the image before decoding.
  std::int32_t width = 0;
  // Neither number can fail the download: a missing or unreadable one counts as 0. Both go only
  // into the log line for a file that cannot be decoded; the decoder determines the picture's real
  // size.
  std::int32_t length = 0;
  const std::string own = auth->CurrentUserId();
  if (!own.empty()) {
    auto widthRead = std::make_shared<Awaited<DatabaseRead>>();
    database->Get(UserPath(own, "avatarWidth"), Fill(widthRead));
    co_await Arrived(widthRead);
    if (widthRead->value.value)
      width = ReadInt32(*widthRead->value.value).value_or(0);
    auto lengthRead = std::make_shared<Awaited<DatabaseRead>>();
    database->Get(UserPath(own, "avatarLength"), Fill(lengthRead));
    co_await Arrived(lengthRead);
    if (lengthRead->value.value)
      length = ReadInt32(*lengthRead->value.value).value_or(0);
  }
  auto file = std::make_shared<Awaited<FileRead>>();
  // The size limit goes with the request, and the bytes reach the decoder only if the request
  // succeeded.
  storage->Get(std::string(avatarPicture) + "/" + uid, static_cast<std::size_t>(maxDownloadSize),
               Fill(file));
  co_await Arrived(file);
  if (!file->value.outcome.Succeeded()) {
    log("GetAvatarPicture " + uid + ": " + file->value.outcome.error);
    co_return;
  }
  auto decoded = DecodeAvatarPicture(file->value.bytes);
  if (!decoded) {
    log("GetAvatarPicture " + uid + ": the stored file is not a picture that can be decoded (" +
        std::to_string(width) + " x " + std::to_string(length) + " expected)");
    co_return;
  }
  decoded->name = std::string(avatarPicture) + "/" + uid;
  // Moving the picture into a shared pointer lets the report be copied, as std::function requires,
  // without copying pixels. The name is set beforehand because the picture is const from here on.
  out->End(true, [callback, shown = std::make_shared<const Picture>(std::move(*decoded))] {
    callback(shown, AvatarResult::Successfull);
  });
}

// ---- push ----

void BackendManager::OnTokenReceived(const std::string& /*sender*/, const std::string& /*token*/) {
  // The token is neither stored nor sent anywhere.
}

// Incoming messages are only logged; their content changes nothing in the game.
void BackendManager::OnMessageReceived(const std::string& sender, const PushMessage& message) {
  log("push message " + message.messageId + " from " + sender + " (" + message.from + ")");
}

void BackendManager::SendNotificationFromBackend() {
  send();
}

// Each call starts its own routine. Calls made before the services are ready all wait in
// SendRoutine, and each then sends its own message.
void BackendManager::send() {
  StartRoutine(SendRoutine());
}

Routine BackendManager::SendRoutine() {
  // The messaging client is set when the manager starts, or never: looked at on frames
  // that run anyway, it keeps no idle game awake.
  co_await WaitUntilWoken([this] { return msg != nullptr; });
  co_await SendMessage();
}

// Subscribes first, so that this device is among the topic's receivers when the message goes out.
// A failed subscription ends the routine before anything is sent, and failures are visible only in
// the log.
Routine BackendManager::SendMessage() {
  PushService* push = services ? services->Messaging() : nullptr;
  if (push == nullptr) {
    log("push messaging is not available; nothing subscribed or sent");
    co_return;
  }
  auto subscribed = std::make_shared<Awaited<CloudOutcome>>();
  push->Subscribe(kNewRoomTopic, Fill(subscribed));
  co_await Arrived(subscribed);
  if (!subscribed->value.Succeeded()) {
    log(std::string("subscribing to ") + kNewRoomTopic + " failed: " + subscribed->value.error);
    co_return;
  }
  TopicMessage message;
  message.topic = kNewRoomTopic;
  message.title = "First Notification";
  message.body = "You are doing greate job";
  message.data = {{"score", "850"}, {"time", "2:45"}};
  if (msg == nullptr) {
    log("server-side messaging is not initialised; nothing sent");
    co_return;
  }
  auto sent = std::make_shared<Awaited<SendResult>>();
  msg->Send(message, Fill(sent));
  co_await Arrived(sent);
  if (!sent->value.outcome.Succeeded()) {
    log("sending the notification failed: " + sent->value.outcome.error);
    co_return;
  }
  // Counts only sends the service confirmed; failed attempts return above.
  ++messagesSent;
  log("notification sent, message id " + sent->value.messageId);
}

}  // namespace quarzel
