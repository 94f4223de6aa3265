// The real wallet in the real app against quarzel-server and the real virelle-sandbox.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "app/assets_path.h"
#include "app/preference_manager.h"
#include "backend/cloud/backend_manager.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/sdl/sdl_window.h"
#include "tests/app_cloud/cloud_shell_app.h"
#include "tests/backend_payment/scripted_server.h"
// GCC 12 at -O2 with sanitizers reports a false maybe-uninitialized inside Beast's
// response parser (a boost::optional it always sets before reading).
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "tests/virelle_sandbox/sandbox_process.h"
#pragma GCC diagnostic pop

namespace quarzel::test {
namespace {

constexpr const char* kVirelleEmail = "player@example.com";
constexpr const char* kVirellePassword = "sandbox pass 7";
constexpr const char* kPoorEmail = "poor@example.com";
constexpr const char* kCloudPassword = "cloud pass 123";

const std::string kMenu = "Canvas/MainScreen/";
const std::string kForm = kMenu + "PurchaseBackground/Panel/";
const std::string kPayout = kMenu + "PayoutPanel/Panel/";
const std::string kWebsite = kMenu + "TransactionScreen/Panel/";

constexpr const char* kPrompt = "Are you sure to make transaction!";
constexpr const char* kBadLogin = "Username or  Password is not correct";
constexpr const char* kNoFunds = "You have Insufficient Balance";
constexpr const char* kFailed = "Could not make a transaction Try again Later!";

// Everything written to the process's stderr while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(std::string path) : path(std::move(path)) {
    std::fflush(stderr);
    saved = ::dup(2);
    const int fd = ::open(this->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Release(); }
  std::string Release() {
    if (saved >= 0) {
      std::fflush(stderr);
      ::dup2(saved, 2);
      ::close(saved);
      saved = -1;
    }
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string path;
  int saved = -1;
};

class WalletApp : public CloudShellApp {
 protected:
  WalletApp() { realWallet = true; }

  void SetUp() override {
    // The wallet must read the settings this test writes, whatever the shell exports.
    for (const char* name : {"VIRELLE_API_KEY", "VIRELLE_API_SECRET", "VIRELLE_CREDENTIALS_FILE",
                             "QUARZEL_PAYMENT_HOST", "QUARZEL_PAYMENT_SITE"})
      ::unsetenv(name);
    sandboxData = payFolder.File("accounts.json");
    ASSERT_EQ(Sandbox({"account", "add", kVirelleEmail, kVirellePassword, "20"}), 0);
    ASSERT_EQ(Sandbox({"account", "add", kPoorEmail, kVirellePassword, "2"}), 0);
    ASSERT_EQ(Sandbox({"merchant", "set-funds", "100"}), 0);
    ASSERT_TRUE(sandbox.Start(sandboxData, apiKey, apiSecret, payFolder.File("sandbox.log")))
        << sandbox.Failure();
    credentialsFile = payFolder.File("credentials.json");
    {
      std::ofstream out(credentialsFile);
      out << nlohmann::json{{"apiKey", apiKey}, {"apiSecret", apiSecret}}.dump();
    }
    ::chmod(credentialsFile.c_str(), 0600);
    UsePaymentHost(sandbox.Port());
    CloudShellApp::SetUp();
    ASSERT_NE(RealWallet(), nullptr);
    ASSERT_EQ(services().wallet, RealWallet());
  }

  void UsePaymentHost(std::uint16_t apiPort) {
    paymentSettings = nlohmann::json{{"apiHost", "http://127.0.0.1:" + std::to_string(apiPort)},
                                     {"credentialsFile", credentialsFile},
                                     {"siteHost", "https://pay.quarzel.example"}}
                          .dump();
  }

  int Sandbox(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(sandboxData);
    return sandbox_test::RunSandbox(args).exitCode;
  }

  // The Virelle account's balance in dollars as the sandbox stored it (stops the sandbox).
  std::string VirelleBalance(const std::string& email) {
    sandbox.Stop();
    std::istringstream listed(
        sandbox_test::RunSandbox({"account", "list", "--data", sandboxData}).output);
    std::string line;
    while (std::getline(listed, line)) {
      if (line.rfind(email + "\t", 0) == 0)
        return line.substr(email.size() + 1);
    }
    return "<no account " + email + ">";
  }

  CoinPurchase& Wallet() { return *RealWallet(); }
  BackendManager& Backend() { return *BackendManager::Instance(); }

  // A cloud player with `coins`, registered and signed in, the menu showing the signed-in
  // HUD, and the wallet holding the balance it read.
  void SignUp(int coins) {
    ToMainMenuConnected();
    ASSERT_FALSE(
        RegisterPlayer(User{"ada", 0, 0, "ada@example.com", "", 0, coins}, kCloudPassword).empty());
    SignIn();
    uid = Backend().auth->CurrentUserId();
    Ui().ActivateSpecificScreen(GameScreens::MainScreen);
    ASSERT_TRUE(ReadBalance());
    ASSERT_EQ(Wallet().Coins(), coins);
  }

  void SignIn() {
    std::optional<LoginResult> login;
    Backend().LoginUser("ada@example.com", kCloudPassword, [&](LoginResult r) { login = r; });
    ASSERT_TRUE(Until([&] { return login.has_value(); }));
    ASSERT_EQ(*login, LoginResult::Successfull);
  }

  // Refreshes the wallet and waits for its balance read to report.
  bool ReadBalance() {
    int raised = 0;
    const Subscription counting = Wallet().coinUpdate.Subscribe([&] { ++raised; });
    Wallet().RefreshCloudValues();
    const bool ok = Until([&] { return raised > 0; }, 10);
    return ok;
  }

  // users/<uid>/<key> as the server stores it, read with the admin credential.
  nlohmann::json Stored(const std::string& key) {
    return AdminGet("users/" + uid + "/" + key).value_or("<read failed>");
  }

  // Main menu → coin packages → a package → the form filled in → confirm.
  void Buy(const std::string& package, const std::string& email, const std::string& password) {
    ASSERT_TRUE(Press(kMenu + "CoinsChip/PayinButton"));
    ASSERT_TRUE(Press(kMenu + "IAP_panel/" + package));
    ASSERT_TRUE(Active(kForm + "Contents"));
    ASSERT_TRUE(TypeInto(kForm + "Contents/Email", email));
    ASSERT_TRUE(TypeInto(kForm + "Contents/Password", password));
    ASSERT_TRUE(Press(kForm + "Contents/ConfirmButton"));
  }

  bool Interactable(const std::string& path) const {
    GameObject* o = engine->Find(path);
    return o != nullptr && o->GetComponent<Button>()->interactable;
  }

  // Main menu → cash-out button → the payout panel with the account filled in.
  void OpenPayout(const std::string& coins) {
    ASSERT_TRUE(Press(kMenu + "PayoutButton"));
    ASSERT_TRUE(Press(kWebsite + "CashOutButton"));
    ASSERT_TRUE(TypeInto(kPayout + "CoinstoConvert", coins));
    ASSERT_TRUE(TypeInto(kPayout + "PayoutEmail", kVirelleEmail));
    ASSERT_TRUE(TypeInto(kPayout + "PayoutPassword", kVirellePassword));
  }

  sandbox_test::TempFolder payFolder;
  sandbox_test::SandboxProcess sandbox;
  std::string sandboxData;
  std::string credentialsFile;
  std::string apiKey = sandbox_test::RandomCredential('K');
  std::string apiSecret = sandbox_test::RandomCredential('S');
  std::string uid;
};

// Buying the medium package with 40 coins stores 540, shows the success and, 2 s later,
// the prompt again with the form closed; the e-mail is kept for the next purchase.
TEST_F(WalletApp, MediumPackageOnFortyCoinsStoresFiveHundredForty) {
  SignUp(40);
  EXPECT_EQ(TextAt(kMenu + "CoinsChip/Coins"), "40");
  Buy("MediumPackageButton", kVirelleEmail, kVirellePassword);
  EXPECT_FALSE(Interactable(kForm + "Contents/ConfirmButton"));
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 20));
  EXPECT_EQ(TextAt(kForm + "Message"), "Successfully Purchased");
  EXPECT_EQ(PreferenceManager::GetString(keys::kPaymentEmail, ""), kVirelleEmail);
  ASSERT_TRUE(Until([&] { return Wallet().Coins() == 540; }, 10));
  EXPECT_EQ(Stored("coins"), 540);
  EXPECT_EQ(TextAt(kMenu + "CoinsChip/Coins"), "540");
  EXPECT_TRUE(Until([&] { return TextAt(kMenu + "IAP_panel/CoinText") == ": 540"; }, 1));
  EXPECT_TRUE(Active(kMenu + "PurchaseBackground"));
  ASSERT_TRUE(Until([&] { return !Active(kMenu + "PurchaseBackground"); }, 5));
  EXPECT_EQ(TextAt(kForm + "Message"), kPrompt);
  EXPECT_EQ(TextAt(kForm + "Contents/Password"), "");
  EXPECT_TRUE(Interactable(kForm + "Contents/ConfirmButton"));
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  EXPECT_EQ(VirelleBalance(kVirelleEmail), "15");

  // The next form opens with the stored e-mail.
  ASSERT_TRUE(Press(kMenu + "IAP_panel/SmallPackageButton"));
  EXPECT_EQ(TextAt(kForm + "Contents/Email"), kVirelleEmail);
  EXPECT_EQ(Wallet().amountToPurchase(), 1);
  EXPECT_EQ(Wallet().coinPurchased(), 100);
}

// Each failure shows its text, gives the form back with the confirm button on, and
// leaves both the coin balance and the stored e-mail alone.
TEST_F(WalletApp, FailedPurchasesShowTheirMessageAndLeaveTheBalance) {
  SignUp(40);
  struct Case {
    const char* what;
    const char* email;
    const char* password;
    const char* shown;
  };
  const Case cases[] = {
      {"wrong password", kVirelleEmail, "not the password", kBadLogin},
      {"unknown account", "nobody@example.com", kVirellePassword, kBadLogin},
      {"$2 account buying $5", kPoorEmail, kVirellePassword, kNoFunds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buy("MediumPackageButton", c.email, c.password);
    ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 20));
    EXPECT_EQ(TextAt(kForm + "Message"), c.shown);
    EXPECT_TRUE(Active(kForm + "Contents"));
    EXPECT_TRUE(Interactable(kForm + "Contents/ConfirmButton"));
    EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
    ASSERT_TRUE(Press(kForm + "CloseButton"));
    ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
  }
  Wait(1.0);
  EXPECT_EQ(Wallet().Coins(), 40);
  EXPECT_EQ(Stored("coins"), 40);
  EXPECT_EQ(PreferenceManager::GetString(keys::kPaymentEmail, ""), "");
  EXPECT_EQ(VirelleBalance(kPoorEmail), "2");
}

// A platform that is not there fails the sign-in; one that signs in but answers the pay
// request with a server error fails the transaction. Neither touches the balance.
TEST_F(WalletApp, UnreachableOrFailingPlatformLeavesTheBalance) {
  SignUp(40);
  sandbox.Stop();
  Buy("LargePackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 30));
  EXPECT_EQ(TextAt(kForm + "Message"), kBadLogin);

  payment_test::ScriptedServer failing([](const payment_test::RecordedRequest& r) {
    if (r.target.rfind("/api/authentication", 0) == 0)
      return payment_test::ScriptedReply{200, R"({"success":true,"token":"t0k3n"})"};
    return payment_test::ScriptedReply{500, R"({"success":false,"error":"storage down"})"};
  });
  StopApp();
  UsePaymentHost(failing.Port());
  WriteDeploymentFile();
  StartApp();
  ToMainMenuConnected();
  SignIn();
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  ASSERT_TRUE(ReadBalance());
  Buy("LargePackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 30));
  EXPECT_EQ(TextAt(kForm + "Message"), kFailed);
  const auto requests = failing.Requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[1].target, "/api/payment_request?amount=15&order_id=44444");
  Wait(1.0);
  EXPECT_EQ(Wallet().Coins(), 40);
  EXPECT_EQ(Stored("coins"), 40);
}

// A sign-in token with an escaped character starts the purchase over with a new sign-in
// instead of paying; a platform that keeps escaping is given up on with a message.
TEST_F(WalletApp, EscapedTokenSignsInAgainAndIsBounded) {
  SignUp(40);
  std::atomic<int> signIns = 0;
  payment_test::ScriptedServer escaping([&signIns](const payment_test::RecordedRequest& r) {
    if (r.target.rfind("/api/authentication", 0) == 0) {
      // The first answer escapes a character, then clean ones, until the test says
      // every answer escapes (a negative count).
      const int n = ++signIns;
      return payment_test::ScriptedReply{200, n == 1 || n < 0 ? R"({"success":true,"token":"a\/b"})"
                                                              : R"({"success":true,"token":"ab"})"};
    }
    return payment_test::ScriptedReply{200, R"({"success":true})"};
  });
  StopApp();
  UsePaymentHost(escaping.Port());
  WriteDeploymentFile();
  StartApp();
  ToMainMenuConnected();
  SignIn();
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  ASSERT_TRUE(ReadBalance());
  Buy("SmallPackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") == "Successfully Purchased"; }, 20));
  auto requests = escaping.Requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].target.rfind("/api/authentication", 0), 0U);
  EXPECT_EQ(requests[1].target.rfind("/api/authentication", 0), 0U);
  EXPECT_EQ(requests[2].target, "/api/payment_request?amount=1&order_id=44444");
  ASSERT_TRUE(Until([&] { return Wallet().Coins() == 140; }, 10));

  // Every answer escaped: a bounded number of sign-ins, no payment, the form back.
  ASSERT_TRUE(Until([&] { return !Active(kMenu + "PurchaseBackground"); }, 5));
  signIns = -1000;
  ASSERT_TRUE(Press(kMenu + "IAP_panel/SmallPackageButton"));
  ASSERT_TRUE(TypeInto(kForm + "Contents/Password", kVirellePassword));
  ASSERT_TRUE(Press(kForm + "Contents/ConfirmButton"));
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 20));
  EXPECT_EQ(TextAt(kForm + "Message"), "Could not sign in to Virelle right now. Try again Later!");
  EXPECT_TRUE(Interactable(kForm + "Contents/ConfirmButton"));
  requests = escaping.Requests();
  ASSERT_GT(requests.size(), 4U);
  for (std::size_t i = 3; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].target.rfind("/api/authentication", 0), 0U);
  EXPECT_EQ(Wallet().Coins(), 140);
}

// Cashing out 250 coins asks for $2.50, lowers the balance by 250 once the platform
// confirms, and after 2 s clears the amount.
TEST_F(WalletApp, PayoutOfTwoHundredFiftyCoinsSendsTwoDollarsFifty) {
  SignUp(300);
  OpenPayout("250");
  EXPECT_EQ(TextAt(kPayout + "AvailableCoins"), "300");
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), "You will get $2.5");
  ASSERT_TRUE(Press(kPayout + "PayoutButton"));
  EXPECT_TRUE(Active(kPayout + "LoadingScreen"));
  ASSERT_TRUE(Until([&] { return !Active(kPayout + "LoadingScreen"); }, 20));
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), "Transaction Successful");
  EXPECT_FALSE(Interactable(kPayout + "PayoutButton"));
  ASSERT_TRUE(Until([&] { return Wallet().Coins() == 50; }, 10));
  EXPECT_EQ(Stored("coins"), 50);
  EXPECT_EQ(TextAt(kPayout + "AvailableCoins"), "50");
  ASSERT_TRUE(Until([&] { return TextAt(kPayout + "CoinstoConvert").empty(); }, 5));
  EXPECT_FALSE(Interactable(kPayout + "PayoutButton"));
  // The cleared amount asks for nothing until the player types again.
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), "Transaction Successful");
  ASSERT_TRUE(TypeInto(kPayout + "CoinstoConvert", "20"));
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), "You will get $0.2");
  EXPECT_EQ(VirelleBalance(kVirelleEmail), "22.5");
}

// The platform answering without "true" (its funds are short) or refusing the account
// leaves the coins; the player may try again at once.
TEST_F(WalletApp, UnconfirmedOrRefusedPayoutLeavesTheBalance) {
  sandbox.Stop();
  ASSERT_EQ(Sandbox({"merchant", "set-funds", "1"}), 0);
  ASSERT_TRUE(sandbox.Start(sandboxData, apiKey, apiSecret, payFolder.File("sandbox.log")));
  StopApp();
  UsePaymentHost(sandbox.Port());
  WriteDeploymentFile();
  StartApp();
  SignUp(300);
  OpenPayout("250");
  ASSERT_TRUE(Press(kPayout + "PayoutButton"));
  ASSERT_TRUE(Until([&] { return !Active(kPayout + "LoadingScreen"); }, 20));
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), kFailed);
  EXPECT_TRUE(Interactable(kPayout + "PayoutButton"));

  ASSERT_TRUE(TypeInto(kPayout + "PayoutPassword", "wrong"));
  ASSERT_TRUE(Press(kPayout + "PayoutButton"));
  ASSERT_TRUE(Until([&] { return !Active(kPayout + "LoadingScreen"); }, 20));
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), kBadLogin);
  Wait(1.0);
  EXPECT_EQ(Wallet().Coins(), 300);
  EXPECT_EQ(Stored("coins"), 300);
  EXPECT_EQ(VirelleBalance(kVirelleEmail), "20");
}

// What the payout panel says, and whether it lets the player confirm, for each amount.
TEST_F(WalletApp, PayoutAmountValidation) {
  SignUp(300);
  OpenPayout("");
  struct Case {
    const char* input;
    const char* shown;
    bool enabled;
  };
  const Case cases[] = {
      {"0", "Enter a valid Number", false},   {"-5", "Enter a valid Number", false},
      {"", "Enter a valid Number", false},    {"abc", "Enter a valid Number", false},
      {"2.5", "Enter a valid Number", false}, {"301", "You do not have enough Coins", false},
      {"250", "You will get $2.5", true},     {"300", "You will get $3", true},
      {"1", "You will get $0.01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_TRUE(TypeInto(kPayout + "CoinstoConvert", "x"));
    ASSERT_TRUE(TypeInto(kPayout + "CoinstoConvert", c.input));
    EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), c.shown);
    EXPECT_EQ(Interactable(kPayout + "PayoutButton"), c.enabled);
  }
  // Reopening clears the amount and the status line.
  ASSERT_TRUE(Press(kPayout + "CloseButton"));
  EXPECT_EQ(TextAt(kPayout + "PayoutPassword"), "");
  ASSERT_TRUE(Press(kWebsite + "CashOutButton"));
  EXPECT_EQ(TextAt(kPayout + "CoinstoConvert"), "");
  EXPECT_EQ(TextAt(kPayout + "PayoutInfo"), "");
  EXPECT_FALSE(Interactable(kPayout + "PayoutButton"));
}

// Neither the API credentials nor a password reach a log line during a purchase and a
// payout, whether they succeed or fail.
TEST_F(WalletApp, NoCredentialOrPasswordInAnyLogLine) {
  SignUp(300);
  StderrCapture capture(payFolder.File("stderr.txt"));
  Buy("SmallPackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") == "Successfully Purchased"; }, 20));
  ASSERT_TRUE(Until([&] { return !Active(kMenu + "PurchaseBackground"); }, 5));
  ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
  Buy("SmallPackageButton", kVirelleEmail, "wrong password 99");
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") == kBadLogin; }, 20));
  ASSERT_TRUE(Press(kForm + "CloseButton"));
  ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
  OpenPayout("100");
  ASSERT_TRUE(Press(kPayout + "PayoutButton"));
  ASSERT_TRUE(
      Until([&] { return TextAt(kPayout + "PayoutInfo") == "Transaction Successful"; }, 20));
  const std::string logged = capture.Release() + sandbox.Log();
  EXPECT_NE(logged.find("virelle"), std::string::npos) << "nothing was logged: " << logged;
  for (const std::string& secret :
       {apiKey, apiSecret, std::string(kVirellePassword), std::string("wrong password 99"),
        std::string("sandbox+pass"), std::string("sandbox%20pass"), std::string(kCloudPassword)})
    EXPECT_EQ(logged.find(secret), std::string::npos) << "logged: " << secret;
}

// The balance is read again on regaining focus only once a sign-in has switched that on.
TEST_F(WalletApp, FocusRegainReadsTheBalanceOnlyAfterASignIn) {
  ToMainMenuConnected();
  std::optional<RegisterResult> registered;
  Backend().RegisterUser(User{"ada", 0, 0, "ada@example.com", kCloudPassword, 0, 0},
                         [&](RegisterResult r, const User&) { registered = r; });
  ASSERT_TRUE(Until([&] { return registered.has_value(); }));
  std::optional<WriteUserResult> written;
  Backend().WriteUser(User{"ada", 0, 0, "ada@example.com", "", 0, 777},
                      [&](WriteUserResult r, const User&) { written = r; });
  ASSERT_TRUE(Until([&] { return written.has_value(); }));
  int raised = 0;
  const Subscription counting = Wallet().coinUpdate.Subscribe([&] { ++raised; });
  InputEvent focus;
  focus.type = InputEvent::Type::FocusGained;

  EXPECT_FALSE(Wallet().canFocusWork());
  engine->Frame(0.016, {focus});
  Wait(1.5);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(Wallet().Coins(), 0);

  SignIn();
  EXPECT_TRUE(Wallet().canFocusWork());
  InputEvent lost;
  lost.type = InputEvent::Type::FocusLost;
  engine->Frame(0.016, {lost});
  Wait(1.0);
  EXPECT_EQ(raised, 0);
  engine->Frame(0.016, {focus});
  ASSERT_TRUE(Until([&] { return raised == 1; }, 10));
  EXPECT_EQ(Wallet().Coins(), 777);
  EXPECT_EQ(TextAt(kMenu + "CoinsChip/Coins"), "777");
}

// addCoins stores the absolute balance and re-reads it; a balance read that fails keeps
// the cached value and raises nothing; each read that succeeds raises the event.
TEST_F(WalletApp, BalanceWritesStoreAbsoluteValuesAndReRead) {
  SignUp(40);
  int raised = 0;
  const Subscription counting = Wallet().coinUpdate.Subscribe([&] { ++raised; });
  ASSERT_EQ(AdminPut("users/" + uid + "/coins", "99"), 200);
  Wallet().addCoins(Wallet().Coins());
  ASSERT_TRUE(Until([&] { return raised == 1; }, 10));
  EXPECT_EQ(Wallet().Coins(), 40);
  EXPECT_EQ(Stored("coins"), 40);

  // Two charges worked out from the same cached balance store the same balance.
  Wallet().addCoins(Wallet().Coins() - 10);
  Wallet().addCoins(Wallet().Coins() - 10);
  ASSERT_TRUE(Until([&] { return raised == 3; }, 10));
  EXPECT_EQ(Wallet().Coins(), 30);
  EXPECT_EQ(Stored("coins"), 30);

  StopServer();
  Wallet().getCoins();
  Wallet().addCoins(5);
  Wait(2.0);
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(Wallet().Coins(), 30);
}

// The master counters are written as the cached count plus one and read back.
TEST_F(WalletApp, MasterCountersCountUpFromTheCachedValues) {
  SignUp(40);
  ASSERT_EQ(AdminPut("MaxMastermodeLimit", "250"), 200);
  ASSERT_EQ(AdminPut("users/" + uid + "/MasterWins", "4"), 200);
  ASSERT_TRUE(ReadBalance());
  ASSERT_TRUE(
      Until([&] { return Wallet().masterWins() == 4 && Wallet().MaxEntryFee() == 250; }, 10));
  Wallet().setMasterWins();
  Wallet().setMasterLose();
  ASSERT_TRUE(Until([&] { return Wallet().masterWins() == 5 && Wallet().masterLose() == 1; }, 10));
  EXPECT_EQ(Stored("MasterWins"), 5);
  EXPECT_EQ(Stored("MasterLose"), 1);
}

// A match record carries the balance and time of its opening and the shell's fields; it is
// stored as JSON text, and one whose write fails is sent again once the server is back.
TEST_F(WalletApp, MatchRecordsAreStoredAndResentAfterAFailedWrite) {
  SignUp(40);
  Wallet().SendMatchData();  // nothing opened yet: nothing sent
  ASSERT_TRUE(Press(kMenu + "PlayMasterButton"));
  ASSERT_TRUE(Wallet().matchData().has_value());
  EXPECT_EQ(Wallet().matchData()->coinsBefore, 40);
  EXPECT_EQ(Wallet().matchData()->playWithBotorPlayer, "Bot");
  EXPECT_EQ(Wallet().matchData()->time.size(), 19U);  // "YYYY-MM-DD HH:MM:SS"
  MatchRecord& record = Wallet().CurrentMatch();
  record.entryFee = 10;
  record.matchWinOrLose = "Win";
  record.coinsAfter = 70;
  Wallet().SendMatchData();
  ASSERT_TRUE(Until([&] { return Stored("Matches").is_object(); }, 10));
  const nlohmann::json first = Stored("Matches");
  ASSERT_EQ(first.size(), 1U) << first.dump();
  ASSERT_TRUE(first.begin()->is_string()) << first.dump();
  EXPECT_EQ(nlohmann::json::parse(first.begin()->get<std::string>()),
            nlohmann::json::parse(R"({"coinsBefore":40,"coinsAfter":70,"matchWinOrLose":"Win",)"
                                  R"("playWithBotorPlayer":"Bot","entryFee":10,"time":")" +
                                  Wallet().matchData()->time + R"("})"));

  Wallet().CreateNewMatch();
  Wallet().CurrentMatch().matchWinOrLose = "Leave";
  StopServer();
  Wallet().SendMatchData();
  // A new match opened meanwhile does not change the record being resent.
  Wallet().CreateNewMatch();
  Wait(1.5);
  StartServer();
  ASSERT_TRUE(server->Started());
  ASSERT_TRUE(Until([&] { return Stored("Matches").size() == 2; }, 30));
  bool leave = false;
  const nlohmann::json both = Stored("Matches");
  for (const auto& [key, text] : both.items())
    leave = leave || nlohmann::json::parse(text.get<std::string>())["matchWinOrLose"] == "Leave";
  EXPECT_TRUE(leave);
  EXPECT_EQ(Wallet().MatchRecordsLost(), 0);
}

// Money has moved on the platform by the time the new balance is written: a cloud that is
// away then gets the balance once it is back.
TEST_F(WalletApp, BalanceOfACompletedPurchaseIsStoredOnceTheCloudIsBack) {
  SignUp(40);
  StopServer();
  Buy("MediumPackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") == "Successfully Purchased"; }, 20));
  Wait(1.5);
  StartServer();
  ASSERT_TRUE(server->Started());
  ASSERT_TRUE(Until([&] { return Wallet().Coins() == 540; }, 40));
  EXPECT_EQ(Stored("coins"), 540);
  EXPECT_EQ(Wallet().SettledBalancesLost(), 0);
}

// Without a signed-in cloud player nothing is sent to the platform: the coins could not
// be stored.
TEST_F(WalletApp, NoPurchaseWithoutACloudPlayer) {
  ToMainMenuConnected();
  PreferenceManager::Username("ada");  // a name left from an earlier run
  Ui().ActivateSpecificScreen(GameScreens::MainScreen);
  Buy("SmallPackageButton", kVirelleEmail, kVirellePassword);
  EXPECT_EQ(TextAt(kForm + "Message"), "Sign in again to buy coins");
  EXPECT_TRUE(Active(kForm + "Contents"));
  EXPECT_FALSE(Showing(GameScreens::LoadingScreen));
  ASSERT_TRUE(Press(kForm + "CloseButton"));
  ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
  EXPECT_EQ(VirelleBalance(kVirelleEmail), "20");
}

// A deployment without payment credentials still runs: purchase and payout show their
// failure texts and the balance stays.
TEST_F(WalletApp, WithoutCredentialsPurchaseAndPayoutFailPlainly) {
  StopApp();
  paymentSettings =
      nlohmann::json{{"apiHost", "http://127.0.0.1:" + std::to_string(sandbox.Port())}}.dump();
  WriteDeploymentFile();
  StartApp();
  SignUp(300);
  Buy("SmallPackageButton", kVirelleEmail, kVirellePassword);
  ASSERT_TRUE(Until([&] { return TextAt(kForm + "Message") != kPrompt; }, 10));
  EXPECT_EQ(TextAt(kForm + "Message"), kFailed);
  EXPECT_TRUE(Interactable(kForm + "Contents/ConfirmButton"));
  ASSERT_TRUE(Press(kForm + "CloseButton"));
  ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
  OpenPayout("100");
  ASSERT_TRUE(Press(kPayout + "PayoutButton"));
  ASSERT_TRUE(Until([&] { return TextAt(kPayout + "PayoutInfo") == kFailed; }, 10));
  EXPECT_FALSE(Active(kPayout + "LoadingScreen"));
  Wait(1.0);
  EXPECT_EQ(Wallet().Coins(), 300);
  EXPECT_EQ(Stored("coins"), 300);
  EXPECT_EQ(VirelleBalance(kVirelleEmail), "20");
}

// The pay-on-the-website panel shows the uid, copies it and opens the site's payment page.
TEST_F(WalletApp, PayOnTheWebsiteShowsCopiesAndOpensThePage) {
  SignUp(40);
  ASSERT_TRUE(Press(kMenu + "PayoutButton"));
  EXPECT_EQ(TextAt(kWebsite + "UserIDBox/UserID"), uid);
  EXPECT_EQ(TextAt(kWebsite + "Info"), "");
  ASSERT_TRUE(Press(kWebsite + "CopyButton"));
  EXPECT_EQ(device.GetClipboardText(), uid);
  EXPECT_EQ(TextAt(kWebsite + "Info"), "Copied");
  ASSERT_TRUE(Press(kWebsite + "WebsiteButton"));
  ASSERT_FALSE(device.openedUrls.empty());
  EXPECT_EQ(device.openedUrls.back(), "https://pay.quarzel.example/api/dominogamepayemnt");
  ASSERT_TRUE(Press(kWebsite + "CloseButton"));
  EXPECT_FALSE(Active(kMenu + "TransactionScreen"));
  // Reopening clears the status line.
  ASSERT_TRUE(Press(kMenu + "PayoutButton"));
  EXPECT_EQ(TextAt(kWebsite + "Info"), "");
}

// Renders the wallet's panels into $QUARZEL_SCREENS_DIR (docs/screens); skipped otherwise.
TEST_F(WalletApp, Screens) {
  const char* dir = std::getenv("QUARZEL_SCREENS_DIR");
  if (dir == nullptr || *dir == '\0')
    GTEST_SKIP() << "set QUARZEL_SCREENS_DIR to render the wallet panels";
  ASSERT_EQ(TTF_Init(), 0);
  IMG_Init(IMG_INIT_PNG);
  const auto shot = [&](const std::string& name) {
    Wait(0.8);
    DrawList list;
    engine->BuildDrawList(list);
    std::string error;
    const std::string file = (std::filesystem::path(dir) / (name + ".png")).string();
    EXPECT_TRUE(SaveDrawListPng(list, file, AssetPath("fonts/DejaVuSans.ttf"),
                                AssetPath("fonts/DejaVuSans-Bold.ttf"), error))
        << file << ": " << error;
  };
  SignUp(1250);
  for (const char* mode : {"Light", "Dark"}) {
    PreferenceManager::Mode(mode);
    GameManager::Instance()->ModeChange.Raise();
    const std::string theme = std::string(mode) == "Light" ? "wallet-light-" : "wallet-dark-";
    ASSERT_TRUE(Press(kMenu + "CoinsChip/PayinButton"));
    shot(theme + "coin-packages");
    ASSERT_TRUE(Press(kMenu + "IAP_panel/MediumPackageButton"));
    ASSERT_TRUE(TypeInto(kForm + "Contents/Email", kVirelleEmail));
    ASSERT_TRUE(TypeInto(kForm + "Contents/Password", kVirellePassword));
    shot(theme + "purchase-form");
    ASSERT_TRUE(Press(kForm + "CloseButton"));
    ASSERT_TRUE(Press(kMenu + "IAP_panel/CloseButton"));
    ASSERT_TRUE(Press(kMenu + "PayoutButton"));
    ASSERT_TRUE(Press(kWebsite + "CopyButton"));
    shot(theme + "pay-on-website");
    OpenPayout("250");
    shot(theme + "payout");
    ASSERT_TRUE(Press(kPayout + "CloseButton"));
    ASSERT_TRUE(Press(kWebsite + "CloseButton"));
  }
  IMG_Quit();
  TTF_Quit();
}

}  // namespace
}  // namespace quarzel::test
