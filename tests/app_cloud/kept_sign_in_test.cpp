#include <filesystem>
#include <string>

#include "app/preference_manager.h"
#include "backend/cloud/backend_manager.h"
#include "platform/services/cloud/auth_service.h"
#include "tests/app_cloud/cloud_shell_app.h"

namespace quarzel::test {
namespace {

class KeptSignIn : public CloudShellApp {
 protected:
  std::string CloudUid() {
    BackendManager* backend = BackendManager::Instance();
    return backend != nullptr && backend->auth != nullptr ? backend->auth->CurrentUserId() : "";
  }
  bool CloudReady() {
    return Until([] {
      BackendManager* backend = BackendManager::Instance();
      return backend != nullptr && backend->Initialized();
    });
  }
};

// A player who signed in stays signed in to the cloud in the next run of the app, so the
// counts of that run still reach the record; signing out ends it for the next run too.
TEST_F(KeptSignIn, SignInSurvivesARestartAndSignOutEndsIt) {
  ToMainMenuConnected();
  const std::string uid = RegisterPlayer("Cleo", "cleo@example.com", "correct horse");
  ASSERT_FALSE(uid.empty());

  StopApp();
  StartApp();
  ASSERT_TRUE(CloudReady());
  EXPECT_EQ(CloudUid(), uid);
  EXPECT_EQ(PreferenceManager::Username(), "Cleo");
  ASSERT_EQ(AdminPut("users/" + uid + "/totalGamesPlayed", "4"), 200);
  std::optional<UpdateData> written;
  BackendManager::Instance()->UpdateTotalGamesPlayed(5, [&](UpdateData r) { written = r; });
  ASSERT_TRUE(Until([&] { return written.has_value(); }));
  EXPECT_EQ(*written, UpdateData::Successfull) << "the kept session is accepted by the server";

  BackendManager::Instance()->auth->SignOut();
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "settings" / "cloud-session.json"));
  StopApp();
  StartApp();
  ASSERT_TRUE(CloudReady());
  EXPECT_EQ(CloudUid(), "");
}

}  // namespace
}  // namespace quarzel::test

namespace quarzel::test {
namespace {

// A kept sign-in the server no longer knows (its database was reset, or the session
// expired) signs the player out on the device at the next start and says so, instead of
// showing a signed-in player whose every cloud write fails.
TEST_F(KeptSignIn, ASignInTheServerRefusesSignsThePlayerOut) {
  ToMainMenuConnected();
  ASSERT_FALSE(RegisterPlayer("Dora", "dora@example.com", "correct horse").empty());
  StopApp();
  StopServer();
  std::filesystem::remove_all(folder.Path() / "server");
  std::filesystem::create_directories(folder.Path() / "server");
  StartServer();
  ASSERT_TRUE(server->Started());
  StartApp();
  EXPECT_EQ(PreferenceManager::Username(), "Dora");
  ASSERT_TRUE(Until([] { return PreferenceManager::Username().empty(); }, 20));
  EXPECT_EQ(PreferenceManager::Email(), "");
  EXPECT_EQ(CloudUid(), "");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "settings" / "cloud-session.json"));
  ASSERT_TRUE(Until([this] { return Active("Canvas/MainScreen/LoginButton"); }, 5));
  EXPECT_EQ(TextAt("Canvas/MainScreen/MessagePanel/Text"), "Please sign in again");
}

}  // namespace
}  // namespace quarzel::test
