/*
 * Checks how settings are put together from a host text, environment variables and a credentials
 * file, and that bad input ends in an error text instead of a value. The environment is a lookup
 * function passed in, so the tests supply a map and leave the process's real variables alone.
 * Several checks also require that an error never repeats the credential it rejects.
 */
#include "backend/payment/payment_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "tests/virelle_sandbox/sandbox_process.h"

namespace quarzel::payment {
namespace {

// Shared by the tests below, which rely on both being accepted as valid credentials.
const std::string kKey = sandbox_test::RandomCredential('K');
const std::string kSecret = sandbox_test::RandomCredential('S');

// The map is captured by value, so the lookup stays usable after the temporary map at the call is
// gone. A name not in the map gives nullopt, which is how an unset variable looks.
EnvironmentLookup FakeEnvironment(const std::map<std::string, std::string>& values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) {
      return std::nullopt;
    }
    return it->second;
  };
}

// Reuses one path per folder, so each call replaces the earlier file. That works while the modes
// used leave the owner write access.
std::string WriteFile(const sandbox_test::TempFolder& folder, const std::string& text,
                      mode_t mode) {
  auto path = folder.File("credentials.json");
  {
    // The inner block closes the stream, so the text is on disk before the mode is set and the
    // file is read. The mode is set explicitly because the one given at creation depends on the
    // umask.
    std::ofstream out(path, std::ios::trunc);
    out << text;
  }
  ::chmod(path.c_str(), mode);
  return path;
}

// A missing scheme means https. The default port is 443, or 80 for http, and http is accepted for
// loopback only. Ports 0 and 70000 lie outside the valid range. The header leaves out a default
// port and puts the brackets back around an IPv6 address, which the host field holds without them:
// ::1 with port 9000 gives [::1]:9000.
TEST(PaymentSettings, ParsesTheHost) {
  const struct {
    const char* text;
    bool ok;
    bool secure;
    const char* host;
    unsigned port;
    const char* header;
  } cases[] = {
      {"https://pay.virelle.example", true, true, "pay.virelle.example", 443,
       "pay.virelle.example"},
      {"pay.virelle.example", true, true, "pay.virelle.example", 443, "pay.virelle.example"},
      {"HTTPS://pay.virelle.example:8443/", true, true, "pay.virelle.example", 8443,
       "pay.virelle.example:8443"},
      {"http://127.0.0.1:8470", true, false, "127.0.0.1", 8470, "127.0.0.1:8470"},
      {"http://localhost", true, false, "localhost", 80, "localhost"},
      {"http://[::1]:9000", true, false, "::1", 9000, "[::1]:9000"},
      {"https://[2001:db8::1]", true, true, "2001:db8::1", 443, "[2001:db8::1]"},
      {"http://pay.virelle.example", false, false, "", 0, ""},
      {"http://10.0.0.1:8470", false, false, "", 0, ""},
      {"ftp://pay.virelle.example", false, false, "", 0, ""},
      {"https://", false, false, "", 0, ""},
      {"https://host:0", false, false, "", 0, ""},
      {"https://host:70000", false, false, "", 0, ""},
      {"https://host:80x", false, false, "", 0, ""},
      {"https://host/path", false, false, "", 0, ""},
      {"https://user@host", false, false, "", 0, ""},
      {"https://[::1", false, false, "", 0, ""},
      {"https://[nope]", false, false, "", 0, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = ParsePaymentHost(c.text);
    // Has to be an ASSERT: the checks further down read parsed.host, which must not be empty
    // there.
    ASSERT_EQ(parsed.host.has_value(), c.ok) << c.text << ": " << parsed.error;
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(parsed.host->secure, c.secure) << c.text;
    EXPECT_EQ(parsed.host->host, c.host) << c.text;
    EXPECT_EQ(parsed.host->port, c.port) << c.text;
    EXPECT_EQ(parsed.host->HostHeader(), c.header) << c.text;
  }
  EXPECT_NE(ParsePaymentHost("http://pay.virelle.example").error.find("loopback"),
            std::string::npos);
}

TEST(PaymentSettings, LoopbackHosts) {
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.5.6.7", "::1"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"10.0.0.1", "localhost.example", "128.0.0.1", "::2", ""}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

TEST(PaymentSettings, CredentialsFromTheEnvironment) {
  const auto loaded = LoadPaymentCredentials(
      "", FakeEnvironment({{kApiKeyVariable, kKey}, {kApiSecretVariable, kSecret}}));
  ASSERT_TRUE(loaded.credentials) << loaded.error;
  EXPECT_EQ(loaded.credentials->apiKey, kKey);
  EXPECT_EQ(loaded.credentials->apiSecret, kSecret);

  // With only the key set, the error has to name the variable that is missing.
  const auto half = LoadPaymentCredentials("", FakeEnvironment({{kApiKeyVariable, kKey}}));
  EXPECT_FALSE(half.credentials);
  EXPECT_NE(half.error.find(kApiSecretVariable), std::string::npos);

  // The length stays at 64, so the exclamation mark is the only thing wrong with this key.
  const std::string badKey = kKey.substr(0, 63) + "!";
  const auto bad = LoadPaymentCredentials(
      "", FakeEnvironment({{kApiKeyVariable, badKey}, {kApiSecretVariable, kSecret}}));
  EXPECT_FALSE(bad.credentials);
  // Searching for the first 20 characters also catches a message that shows a shortened key.
  EXPECT_EQ(bad.error.find(badKey.substr(0, 20)), std::string::npos) << "never repeats the value";

  const auto none = LoadPaymentCredentials("", FakeEnvironment({}));
  EXPECT_FALSE(none.credentials);
  EXPECT_NE(none.error.find(kApiKeyVariable), std::string::npos);
}

TEST(PaymentSettings, CredentialsFileMustBeOwnerOnly) {
  sandbox_test::TempFolder folder;
  const std::string text = R"({"apiKey": ")" + kKey + R"(", "apiSecret": ")" + kSecret + R"("})";
  // Each mode gives the group or others some access. 0620 grants the group only writing, and that
  // is refused as well, since whoever can write the file could replace the credentials.
  for (mode_t mode : {0644, 0640, 0604, 0620, 0660}) {
    const auto path = WriteFile(folder, text, mode);
    const auto loaded = ReadCredentialsFile(path);
    EXPECT_FALSE(loaded.credentials) << std::oct << mode;
    EXPECT_NE(loaded.error.find("readable only by its owner"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find("chmod 600"), std::string::npos);
    EXPECT_EQ(loaded.error.find(kKey), std::string::npos);
  }
  const auto path = WriteFile(folder, text, 0600);
  const auto loaded = ReadCredentialsFile(path);
  ASSERT_TRUE(loaded.credentials) << loaded.error;
  EXPECT_EQ(loaded.credentials->apiKey, kKey);

  // The file is used when the environment holds no credentials, named or through a variable.
  EXPECT_TRUE(LoadPaymentCredentials(path, FakeEnvironment({})).credentials);
  EXPECT_TRUE(
      LoadPaymentCredentials("", FakeEnvironment({{kCredentialsFileVariable, path}})).credentials);
}

TEST(PaymentSettings, MalformedCredentialsFilesAreRefusedWithoutEchoingThem) {
  sandbox_test::TempFolder folder;
  // Ten letters plus the key from its tenth character on make 64 again, so the value is well
  // formed and recognisable in an error text.
  const std::string leak = "LeakyValue" + kKey.substr(10);
  // In order: broken JSON, no secret, a secret that is a number, a secret one character too long
  // at 65, and an array where an object is needed.
  const std::string texts[] = {
      "{not json " + leak,
      R"({"apiKey": ")" + leak + R"("})",
      R"({"apiKey": ")" + kKey + R"(", "apiSecret": 5})",
      R"({"apiKey": ")" + kKey + R"(", "apiSecret": ")" + leak + R"(x"})",
      "[]",
  };
  for (const auto& text : texts) {
    const auto loaded = ReadCredentialsFile(WriteFile(folder, text, 0600));
    EXPECT_FALSE(loaded.credentials) << text;
    EXPECT_FALSE(loaded.error.empty());
    EXPECT_EQ(loaded.error.find("LeakyValue"), std::string::npos) << loaded.error;
  }
  // A file that does not exist is reported as missing credentials, not by an exception.
  EXPECT_FALSE(ReadCredentialsFile(folder.File("missing.json")).credentials);
}

TEST(PaymentSettings, LoadsHostAndCredentialsTogether) {
  const auto env = FakeEnvironment({{kApiKeyVariable, kKey}, {kApiSecretVariable, kSecret}});
  // The CA path is only carried along at this stage; the file is not needed for loading to
  // succeed.
  const auto loaded = LoadPaymentSettings("https://pay.virelle.example", "", "/etc/ca.pem", env);
  ASSERT_TRUE(loaded.settings) << loaded.error;
  EXPECT_EQ(loaded.settings->host.ToText(), "https://pay.virelle.example");
  EXPECT_EQ(loaded.settings->credentials.apiSecret, kSecret);
  EXPECT_EQ(loaded.settings->caFile, "/etc/ca.pem");

  // The error of whichever part failed is passed on, so the text still tells a bad host from
  // missing credentials.
  EXPECT_NE(LoadPaymentSettings("http://pay.virelle.example", "", "", env).error.find("loopback"),
            std::string::npos);
  EXPECT_NE(LoadPaymentSettings("https://pay.virelle.example", "", "", FakeEnvironment({}))
                .error.find(kApiKeyVariable),
            std::string::npos);
}

}  // namespace
}  // namespace quarzel::payment
