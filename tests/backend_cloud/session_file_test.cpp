/*
 * Checks how a sign-in is kept on disk between runs, using a new temporary folder for each
 * scenario. One test stores a session, reads it back through a second object and then signs out;
 * the other places prepared files and expects a signed-out start from each. Load returns the
 * session and reports trouble separately through its text argument.
 */
#include "platform/services/net/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/platform_storage/temp_folder.h"

namespace quarzel {
namespace {

// The prepared files below repeat this address in their JSON. If the two drift apart, those rows
// are turned away for the wrong server and no longer reach the check they are meant for.
constexpr const char* kServer = "http://127.0.0.1:8787";

ServerSession Session(const char* uid, const char* token) {
  ServerSession s;
  s.uid = uid;
  s.token = token;
  return s;
}

TEST(SessionFile, KeepsTheSignInOwnerOnlyAndForgetsItOnSignOut) {
  test::TempFolder folder;
  const auto path = folder.Path() / "cloud-session.json";
  SessionFile keep(path, kServer);
  std::string problem;
  ASSERT_TRUE(keep.Store(Session("u1", "t0ken"), problem)) << problem;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  // A new object has to read the file, so the values cannot come from memory held by the one that
  // stored them.
  const ServerSession loaded = SessionFile(path, kServer).Load(problem);
  EXPECT_EQ(loaded.uid, "u1");
  EXPECT_EQ(loaded.token, "t0ken");
  EXPECT_TRUE(problem.empty());

  // Storing an empty session is the sign-out: the file is removed, not overwritten.
  ASSERT_TRUE(keep.Store(ServerSession{}, problem)) << problem;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(SessionFile(path, kServer).Load(problem).token.empty());
  EXPECT_TRUE(problem.empty()) << "no file is simply signed out";
}

// Whatever is wrong with the file, the app starts signed out; only a file others could
// read, or one that is not ours, is reported.
TEST(SessionFile, UntrustedOrForeignFilesStartSignedOut) {
  const struct {
    const char* name;
    const char* contents;
    mode_t mode;
    bool reported;
  } cases[] = {
      {"readable by others", R"({"server":"http://127.0.0.1:8787","uid":"u","token":"t"})", 0644,
       true},
      {"another server", R"({"server":"https://other.example","uid":"u","token":"t"})", 0600,
       false},
      {"not json", "{{{", 0600, true},
      {"token missing", R"({"server":"http://127.0.0.1:8787","uid":"u"})", 0600, true},
      {"token not text", R"({"server":"http://127.0.0.1:8787","uid":"u","token":7})", 0600, true},
      {"empty token", R"({"server":"http://127.0.0.1:8787","uid":"u","token":""})", 0600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const auto path = folder.Path() / "cloud-session.json";
    // The temporary stream closes at the end of this statement, so the contents are on file before
    // Load runs. The mode is set afterwards because creation alone would leave it to the umask.
    std::ofstream(path) << c.contents;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string problem;
    const ServerSession loaded = SessionFile(path, kServer).Load(problem);
    EXPECT_TRUE(loaded.uid.empty());
    EXPECT_TRUE(loaded.token.empty());
    EXPECT_EQ(!problem.empty(), c.reported) << problem;
  }
}

}  // namespace
}  // namespace quarzel
