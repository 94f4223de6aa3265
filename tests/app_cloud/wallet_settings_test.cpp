// The wallet's deployment settings: the "payment" section, the environment, and what a
// deployment without usable payment settings gets.
#include "app/wallet/wallet_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "app/wallet/payout_check.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel::test {
namespace {

// Long runs of a single letter, different for key and secret, so that finding one in an error
// message can only mean the credential itself leaked into it.
const std::string kKey(64, 'k');
const std::string kSecret(64, 's');

// Settings come from a temporary folder and a map standing in for the environment, so variables
// exported on the machine do not influence the results.
class WalletSettingsTest : public ::testing::Test {
 protected:
  // The default mode keeps the file private to its owner, which credentials files need to be
  // accepted. The stream is a temporary and closes at the end of its statement, so the text is
  // written out before the mode is set. Reusing a name replaces the earlier content.
  std::string Write(const std::string& name, const std::string& text, unsigned mode = 0600) {
    std::string path = (folder.Path() / name).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  // The map is searched when the lookup is called, not when it is made, so later changes to `env`
  // are seen. A name not in the map gives nullopt, which differs from a variable set to an empty
  // string. The lookup captures the fixture and must not outlive it.
  payment::EnvironmentLookup Env() {
    return [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end())
        return std::nullopt;
      return it->second;
    };
  }
  TempFolder folder;
  std::map<std::string, std::string> env;
};

// With an empty file name, only the environment and the built-in defaults are left to supply
// values.
TEST_F(WalletSettingsTest, DefaultsAreTheLocalSandboxAndSite) {
  env = {{"VIRELLE_API_KEY", kKey}, {"VIRELLE_API_SECRET", kSecret}};
  const WalletSettings s = LoadWalletSettings("", Env());
  ASSERT_TRUE(s.payment.has_value()) << s.paymentError;
  EXPECT_EQ(s.payment->host.ToText(), "http://127.0.0.1:8470");
  EXPECT_EQ(s.PaymentPageUrl(), "http://127.0.0.1:8080/api/dominogamepayemnt");
}

// The site host is given with a trailing slash, yet the page address has a single slash before its
// path.
TEST_F(WalletSettingsTest, SectionAndEnvironment) {
  const std::string credentials = Write(
      "credentials.json", R"({"apiKey": ")" + kKey + R"(", "apiSecret": ")" + kSecret + R"("})");
  const std::string file =
      Write("deployment.json",
            R"({"payment": {"apiHost": "https://pay.example", "siteHost": "https://site.example/",
         "credentialsFile": ")" +
                credentials + R"(", "requestTimeoutMs": 5000}})");
  WalletSettings s = LoadWalletSettings(file, Env());
  ASSERT_TRUE(s.payment.has_value()) << s.paymentError;
  EXPECT_EQ(s.payment->host.ToText(), "https://pay.example");
  EXPECT_EQ(s.payment->credentials.apiKey, kKey);
  EXPECT_EQ(s.payment->requestTimeout.count(), 5000);
  EXPECT_EQ(s.PaymentPageUrl(), "https://site.example/api/dominogamepayemnt");

  // The same file is loaded again: both hosts now come from the environment, which wins over the
  // file, while the credentials still come from the file.
  env = {{"QUARZEL_PAYMENT_HOST", "http://127.0.0.1:9000"},
         {"QUARZEL_PAYMENT_SITE", "https://other.example"}};
  s = LoadWalletSettings(file, Env());
  ASSERT_TRUE(s.payment.has_value()) << s.paymentError;
  EXPECT_EQ(s.payment->host.ToText(), "http://127.0.0.1:9000");
  EXPECT_EQ(s.PaymentPageUrl(), "https://other.example/api/dominogamepayemnt");
}

// Each refused setting leaves the payment off with a reason that names the problem and
// never the credential values.
TEST_F(WalletSettingsTest, RefusedSettingsTurnPaymentOffWithAReason) {
  const std::string good =
      Write("good.json", R"({"apiKey": ")" + kKey + R"(", "apiSecret": ")" + kSecret + R"("})");
  // Same content as the good file but readable by others, so the permissions are the only reason
  // to refuse it.
  const std::string open = Write(
      "open.json", R"({"apiKey": ")" + kKey + R"(", "apiSecret": ")" + kSecret + R"("})", 0644);
  struct Case {
    const char* what;
    std::string section;
    const char* reason;
  };
  // Apart from the first and last, each section names a credentials file, so the expected reason
  // is about one setting. The second case expects the path of the file in the message; its pointer
  // stays valid because `open` outlives the table.
  const Case cases[] = {
      {"no credentials", R"({})", "No payment credentials"},
      {"credentials others may read", R"({"credentialsFile": ")" + open + R"("})", open.c_str()},
      {"plain http to another host",
       R"({"apiHost": "http://pay.example", "credentialsFile": ")" + good + R"("})", "loopback"},
      {"unknown key", R"({"apiKey": "x", "credentialsFile": ")" + good + R"("})", "payment.apiKey"},
      {"timeout out of range", R"({"requestTimeoutMs": 5, "credentialsFile": ")" + good + R"("})",
       "requestTimeoutMs"},
      {"section not an object", R"("https://pay.example")", "must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Write("deployment.json", R"({"payment": )" + c.section + "}");
    // `env` is empty in this test, so no credentials from the environment can make up for a
    // refused section.
    const WalletSettings s = LoadWalletSettings(file, Env());
    EXPECT_FALSE(s.payment.has_value());
    EXPECT_NE(s.paymentError.find(c.reason), std::string::npos) << s.paymentError;
    EXPECT_EQ(s.paymentError.find(kKey), std::string::npos);
    EXPECT_EQ(s.paymentError.find(kSecret), std::string::npos);
  }
}

// The site host is opened in the browser with a path behind it: anything but a plain web
// origin falls back to the default and says so, without turning the payment off.
TEST_F(WalletSettingsTest, SiteHostMustBeAWebOrigin) {
  env = {{"VIRELLE_API_KEY", kKey}, {"VIRELLE_API_SECRET", kSecret}};
  // One way to fail each: a file scheme, a script scheme, a query, a space, and a missing host.
  for (const char* site : {"file:///etc/passwd", "javascript:alert(1)", "https://a.example/x?y",
                           "https://a.example b", "https://"}) {
    SCOPED_TRACE(site);
    env["QUARZEL_PAYMENT_SITE"] = site;
    const WalletSettings s = LoadWalletSettings("", Env());
    EXPECT_TRUE(s.payment.has_value());
    // The site problem is reported in its own field, apart from paymentError, as payment stays
    // available.
    EXPECT_FALSE(s.siteError.empty());
    EXPECT_EQ(s.PaymentPageUrl(), "http://127.0.0.1:8080/api/dominogamepayemnt");
  }
}

TEST(PayoutCheck, AmountsAndTheirTexts) {
  struct Case {
    const char* input;
    int balance;
    const char* message;
    bool enabled;
    int coins;
  };
  // A hundred coins are worth one dollar, and trailing zeros are dropped: 150 gives $1.5 and 1
  // gives $0.01. Only digits count as a number, so signs and spaces are refused, while "007" is
  // read as 7. 4000000000 is beyond a 32-bit int but is still understood and found to exceed the
  // balance; the twenty-digit value does not fit 64 bits and is called invalid. Every refused
  // input reports 0 coins.
  const Case cases[] = {
      {"", 500, "Enter a valid Number", false, 0},
      {"0", 500, "Enter a valid Number", false, 0},
      {"-5", 500, "Enter a valid Number", false, 0},
      {"+5", 500, "Enter a valid Number", false, 0},
      {" 5", 500, "Enter a valid Number", false, 0},
      {"5 ", 500, "Enter a valid Number", false, 0},
      {"1e3", 500, "Enter a valid Number", false, 0},
      {"99999999999999999999", 500, "Enter a valid Number", false, 0},
      {"4000000000", 500, "You do not have enough Coins", false, 0},
      {"501", 500, "You do not have enough Coins", false, 0},
      {"1", 0, "You do not have enough Coins", false, 0},
      {"500", 500, "You will get $5", true, 500},
      {"150", 500, "You will get $1.5", true, 150},
      {"1", 500, "You will get $0.01", true, 1},
      {"007", 500, "You will get $0.07", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const PayoutCheck check = CheckPayoutInput(c.input, c.balance);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.enabled, c.enabled);
    EXPECT_EQ(check.coins, c.coins);
  }
}

}  // namespace
}  // namespace quarzel::test
