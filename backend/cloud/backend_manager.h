#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/cloud/backend_wallet_hooks.h"
#include "backend/cloud/cloud_records.h"
#include "backend/cloud/cloud_results.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/picture.h"
#include "platform/services/cloud/cloud_services.h"

namespace quarzel {

// The one object through which the game talks to the cloud. Every operation returns at
// once, runs as a routine stepped once per frame and reports once through its callback
// on the main thread (GetUser may report again after its bounded repeat).
class BackendManager : public Behaviour {
 public:
  static constexpr const char* usersTableName = "users";
  static constexpr const char* gameSettingsTableName = "gameSettings";
  static constexpr const char* avatarPicture = "avatarPicture";
  static constexpr std::int64_t maxDownloadSize = 52'428'800;
  static constexpr const char* kNewRoomTopic = "/topics/NewRoom";
  // The server's refusal of a user name another account holds.
  static constexpr const char* kUserNameTakenCode = "UserNameTaken";

  // GetUser's re-reads of a record that holds a single key, and the pause before each.
  static constexpr int kMaxGetUserRepeats = 10;
  static constexpr double kGetUserRepeatPause = 0.5;
  // After an operation reports Error, its next call waits this long before its request,
  // doubling up to the maximum, so callers that repeat on Error do not spin.
  static constexpr double kFirstErrorPause = 0.25;
  static constexpr double kMaxErrorPause = 8.0;

  using Log = std::function<void(const std::string&)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit BackendManager(std::shared_ptr<CloudServices> services, Log log = {});
  static BackendManager* Instance();

  void LoginUser(std::string email, std::string password,
                 std::function<void(LoginResult)> callback);
  void RegisterUser(User user, std::function<void(RegisterResult, User)> callback);
  // Replaces the signed-in player's record; NameTaken when its user name is another
  // player's (nothing is written then).
  void WriteUser(User user, std::function<void(WriteUserResult, User)> callback);
  void GetUser(std::string uid, const std::function<void(User, ReadUserResult)>& callback);
  void GetUsers(std::function<void(std::vector<LeaderBoardUser>, GetUsersResult)> callback);

  using CoinCallback = std::function<void(std::int32_t, CoinResult)>;
  void GetCoins(const std::string& uid, CoinCallback callback);
  void GetTotalEarnedCoins(const std::string& uid, CoinCallback callback);
  void GetTotalMasterWins(const std::string& uid, CoinCallback callback);
  void GetTotalMasterLose(const std::string& uid, CoinCallback callback);
  void GetMaxMasterLimit(CoinCallback callback);
  void GetGameSettings();

  using UpdateCallback = std::function<void(UpdateData)>;
  void UpdateTotalCoinsCouroutine(std::int32_t balance, UpdateCallback callback);
  void UpdateTotalEarnedCoins(std::int32_t total, UpdateCallback callback);
  void UpdateTotalMasterWins(std::int32_t count, UpdateCallback callback);
  void UpdateTotalMasterLose(std::int32_t count, UpdateCallback callback);
  void UpdateTotalGamesPlayed(std::int32_t count, UpdateCallback callback);
  void UpdateWins(std::int32_t count, UpdateCallback callback);
  void UpdateMatches(std::string matchDataJson, UpdateCallback callback);

  void UploadAvatarPicture(
      PicturePtr picture, std::int32_t width, std::int32_t length,
      std::function<void(AvatarResult, PicturePtr, std::int32_t, std::int32_t)> callback);
  void GetAvatarPicture(std::string uid, std::function<void(PicturePtr, AvatarResult)> callback);

  // The gameSettings snapshot as a record; none when playMasterTimer holds something that
  // is not a whole number.
  static std::optional<GameSettings> DeserializeGameSettings(const nlohmann::json& snapshot);

  // Push: the handlers only acknowledge; the send routine subscribes and sends once.
  void SendNotificationFromBackend();
  void OnTokenReceived(const std::string& sender, const std::string& token);
  void OnMessageReceived(const std::string& sender, const PushMessage& message);

  void SetWallet(std::weak_ptr<BackendWalletHooks> hooks) { wallet = std::move(hooks); }
  void SetClock(Clock clock) { now = std::move(clock); }

  // What the prerequisite check answered; none until it has.
  const std::optional<DependencyCheck>& Dependencies() const { return dependencies; }
  bool Initialized() const { return database != nullptr; }
  int MessagesSent() const { return messagesSent; }

  std::optional<GameSettings> gameSettings;
  AuthService* auth = nullptr;
  DatabaseService* database = nullptr;
  FileStoreService* storage = nullptr;
  ServerMessaging* msg = nullptr;

 protected:
  void Awake() override;

 private:
  enum class Missing { Zero, Error };
  struct Backoff {
    double pause = 0;
    double notBefore = 0;
  };

  void InitializeBackend();
  void send();
  Routine SendMessage();
  Routine SendRoutine();

  // How one operation ended, filled in by its body. It starts as a failure whose report
  // calls the caller back with Error.
  struct Outcome {
    explicit Outcome(std::function<void()> failed) : report(std::move(failed)) {}
    // Turned down before any request: reported on the next frame, never at once.
    void Refuse() { refused = true; }
    void End(bool ok, std::function<void()> reportFn) {
      succeeded = ok;
      report = std::move(reportFn);
    }
    // Ends without counting for the error pause either way.
    void EndUncounted(std::function<void()> reportFn) {
      succeeded.reset();
      report = std::move(reportFn);
    }

    std::function<void()> report;
    std::optional<bool> succeeded = false;
    bool refused = false;
  };
  using OutcomePtr = std::shared_ptr<Outcome>;

  // The steps every operation shares: waits out its error pause, turns it down (logged)
  // while the services are not ready, runs its body, counts how it ended for the next
  // pause and only then calls the caller back. `admit` false skips the pause and check.
  Routine Operation(std::string name, OutcomePtr outcome, Routine body, bool admit = true);
  // Starts `body` through Operation, its outcome failing with `failed` until it ends.
  template <typename Body>
  void Run(const std::string& name, std::function<void()> failed, Body body) {
    auto outcome = std::make_shared<Outcome>(std::move(failed));
    StartRoutine(Operation(name, outcome, body(outcome)));
  }
  void Reported(const std::string& operation, bool success);
  std::string SignedInUid(const std::string& operation) const;
  std::string UserPath(const std::string& uid, const std::string& key) const;

  Routine LoginRoutine(OutcomePtr out, std::string email, std::string password,
                       std::function<void(LoginResult)> callback);
  Routine RegisterRoutine(OutcomePtr out, User user,
                          std::function<void(RegisterResult, User)> callback);
  Routine WriteUserRoutine(OutcomePtr out, User user,
                           std::function<void(WriteUserResult, User)> callback);
  void StartGetUser(std::string uid, const std::function<void(User, ReadUserResult)>& callback,
                    int repeat);
  Routine GetUserRoutine(OutcomePtr out, std::string uid,
                         std::function<void(User, ReadUserResult)> callback, int repeat);
  Routine GetUsersRoutine(
      OutcomePtr out, std::function<void(std::vector<LeaderBoardUser>, GetUsersResult)> callback);
  void ReadInt(std::string operation, std::string key, Missing missing, CoinCallback callback);
  Routine ReadIntRoutine(OutcomePtr out, std::string operation, std::string key, Missing missing,
                         CoinCallback callback);
  Routine GameSettingsRoutine(OutcomePtr out);
  void WriteInt(std::string operation, std::string key, std::int32_t value,
                UpdateCallback callback);
  Routine WriteIntRoutine(OutcomePtr out, std::string operation, std::string key,
                          std::int32_t value, UpdateCallback callback);
  Routine UpdateMatchesRoutine(OutcomePtr out, std::string json, UpdateCallback callback);
  Routine UploadAvatarRoutine(
      OutcomePtr out, PicturePtr picture, std::int32_t width, std::int32_t length,
      std::function<void(AvatarResult, PicturePtr, std::int32_t, std::int32_t)> callback);
  Routine GetAvatarRoutine(OutcomePtr out, std::string uid,
                           std::function<void(PicturePtr, AvatarResult)> callback);

  std::shared_ptr<CloudServices> services;
  Log log;
  Clock now;
  std::weak_ptr<BackendWalletHooks> wallet;
  std::optional<DependencyCheck> dependencies;
  bool owner = false;
  std::map<std::string, Backoff> backoffs;
  // Avatar sizes uploaded in this run, by uid: a record write replaces the player's node,
  // so it puts these back rather than lose them.
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> uploadedAvatarSizes;
  int messagesSent = 0;
};

}  // namespace quarzel
