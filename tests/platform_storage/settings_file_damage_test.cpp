// What the store does with files it did not finish writing or cannot understand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/storage/atomic_file.h"
#include "platform/storage/settings_store.h"
#include "tests/platform_storage/temp_folder.h"

namespace quarzel {
namespace {

// A forked writer ends with this test process, however that ends, so no orphan keeps
// writing (or keeps ctest's output pipe open).
void DieWithParent(pid_t parent) {
  // The signal is armed before the parent is checked: a parent that died before this call sends
  // nothing, but getppid() then no longer matches. The caller must therefore take its pid before
  // forking.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent)
    _exit(1);
}

class SettingsFileDamageTest : public ::testing::Test {
 protected:
  SettingsStoreOptions Options() {
    SettingsStoreOptions options;
    options.directory = folder.Path();
    // The callback captures the fixture, so a store built from these options must not outlive the
    // test.
    options.log = [this](const std::string& message) { reports.push_back(message); };
    return options;
  }
  std::filesystem::path File() const { return folder.Path() / SettingsStore::kFileName; }
  // Directory iteration has no defined order, so callers with more than one copy must sort before
  // comparing.
  std::vector<std::filesystem::path> CorruptCopies() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
  std::vector<std::filesystem::path> Temporaries() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      if (entry.path().filename().string().rfind("settings.json.tmp-", 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  test::TempFolder folder;
  std::vector<std::string> reports;
};

struct DamagedFile {
  const char* what;
  std::string bytes;
};

// Each entry breaks one rule: for example 4294967296 is 2^32, too big for a 32-bit int, and the
// byte 0xFF never occurs in UTF-8. Several are valid JSON, so parsing alone does not reject them.
const DamagedFile kDamagedFiles[] = {
    {"empty", ""},
    {"garbage", "\x01\x02 this is not json"},
    {"truncated", R"({"version":1,"values":{"MODE":{"string":"Da)"},
    {"array root", R"([1,2,3])"},
    {"no version", R"({"values":{}})"},
    {"future version", R"({"version":2,"values":{}})"},
    {"values not an object", R"({"version":1,"values":[]})"},
    {"unknown kind", R"({"version":1,"values":{"MODE":{"colour":"Dark"}}})"},
    {"two kinds", R"({"version":1,"values":{"MODE":{"int":1,"string":"Dark"}}})"},
    {"int out of range", R"({"version":1,"values":{"WINS":{"int":4294967296}}})"},
    {"int holding text", R"({"version":1,"values":{"WINS":{"int":"3"}}})"},
    {"bad bytes", R"({"version":1,"values":{"K":{"bytes":"zz"}}})"},
    {"invalid UTF-8", "{\"version\":1,\"values\":{\"K\":{\"string\":\"\xFF\"}}}"},
};

TEST_F(SettingsFileDamageTest, ABadFileGivesDefaultsOneReportAndIsKeptAside) {
  for (const auto& damaged : kDamagedFiles) {
    SCOPED_TRACE(damaged.what);
    // Copies from the previous entry go first, so that the count of one below belongs to this
    // entry alone.
    for (const auto& old : CorruptCopies())
      std::filesystem::remove(old);
    reports.clear();
    test::WriteWholeFile(File(), damaged.bytes);

    {
      SettingsStore store(Options());
      // The fallback differs from the "Dark" held by some damaged files, so a value salvaged from
      // a rejected file would show up here.
      EXPECT_EQ(store.GetString("MODE", "Light"), "Light");
      EXPECT_EQ(store.GetInt("WINS", 0), 0);
      ASSERT_EQ(reports.size(), 1U);
      EXPECT_NE(reports[0].find("using the default settings"), std::string::npos) << reports[0];

      const auto copies = CorruptCopies();
      ASSERT_EQ(copies.size(), 1U);
      EXPECT_EQ(test::ReadWholeFile(copies[0]), damaged.bytes);
      EXPECT_NE(reports[0].find(copies[0].string()), std::string::npos) << reports[0];

      // New values go to a fresh file; the kept copy stays as it was.
      store.SetString("MODE", "Dark");
      EXPECT_EQ(test::ReadWholeFile(copies[0]), damaged.bytes);
    }
    SettingsStore reopened(Options());
    EXPECT_EQ(reopened.GetString("MODE"), "Dark");
    // The reports were not cleared since the first store, so a count still at one means that
    // reopening added none.
    EXPECT_EQ(reports.size(), 1U) << "a good file must not be reported";
    EXPECT_EQ(CorruptCopies().size(), 1U);
  }
}

TEST_F(SettingsFileDamageTest, TwoBadFilesInOneSecondKeepBothCopies) {
  // Both stores open back to back, so the names of the kept copies must differ even when the clock
  // has not moved on.
  test::WriteWholeFile(File(), "first");
  { SettingsStore store(Options()); }
  test::WriteWholeFile(File(), "second");
  { SettingsStore store(Options()); }
  const auto copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 2U);
  std::vector<std::string> contents{test::ReadWholeFile(copies[0]), test::ReadWholeFile(copies[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SettingsFileDamageTest, AFolderInPlaceOfTheFileIsMovedAsideToo) {
  std::filesystem::create_directory(File());
  SettingsStore store(Options());
  EXPECT_EQ(reports.size(), 1U);
  store.SetInt("WINS", 2);
  // Checked while the store is still open: the change alone must have written a regular file where
  // the folder stood.
  EXPECT_TRUE(std::filesystem::is_regular_file(File()));
  EXPECT_EQ(SettingsStore(Options()).GetInt("WINS"), 2);
}

TEST_F(SettingsFileDamageTest, AHalfWrittenTemporaryNeverReachesTheStoredFile) {
  {
    SettingsStore store(Options());
    store.SetString("USER_NAME", "ana");
  }
  const std::string good = test::ReadWholeFile(File());
  // What a crash mid-write leaves: a temporary of a writer that no longer runs.
  const auto orphan =
      folder.Path() / (TemporaryFilePrefix(File()) + std::to_string(0x7FFFFFF0) + "-0");
  // Half of the good content, so picking it up by mistake would change either the value read or
  // the bytes compared below.
  test::WriteWholeFile(orphan, good.substr(0, good.size() / 2));

  SettingsStore store(Options());
  EXPECT_EQ(store.GetString("USER_NAME"), "ana");
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(test::ReadWholeFile(File()), good);
  EXPECT_TRUE(Temporaries().empty()) << "the orphan is cleaned up";
}

// Kills a writer at random moments; every time, the file on disk must be a whole
// snapshot of some earlier Save, never a mix or a torn file.
TEST_F(SettingsFileDamageTest, KillingAWriterMidSaveNeverTearsTheFile) {
  std::mt19937 random(12345);
  // Each pad ends in the counter's value, so a file mixing two saves shows a pad that disagrees
  // with its counter.
  const std::string padding(3000, 'p');  // big enough that a write is not one page
  int lastSeen = -1;
  for (int round = 0; round < 40; ++round) {
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DieWithParent(parent);
      SettingsStoreOptions options;
      options.directory = folder.Path();
      // The counter and its 20 pads must reach the disk in one Save. Saving on every change would
      // put a new counter beside old pads, and the check below would take that for a torn file.
      options.saveOnEveryChange = false;
      SettingsStore store(options);
      // Counting resumes from the stored value, so if round 3 left 7 on disk, round 4 starts at 8.
      // The loop has no exit; only the kill ends it.
      for (int n = store.GetInt("counter", 0) + 1;; ++n) {
        store.SetInt("counter", n);
        for (int k = 0; k < 20; ++k)
          store.SetString(test::Numbered("pad", static_cast<long long>(k)),
                          padding + std::to_string(n));
        store.Save();
      }
    }
    usleep(std::uniform_int_distribution<int>(2000, 30000)(random));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting here makes sure the writer is gone before the parent opens the same folder.
    waitpid(child, &status, 0);

    reports.clear();
    SettingsStore store(Options());
    ASSERT_TRUE(reports.empty()) << "round " << round << ": " << reports[0];
    const int counter = store.GetInt("counter", 0);
    if (counter == 0)
      continue;  // killed before its first save
    // Equality is allowed, since a writer killed before completing a new save leaves the previous
    // counter in place.
    EXPECT_GE(counter, lastSeen) << round;
    lastSeen = counter;
    for (int k = 0; k < 20; ++k) {
      ASSERT_EQ(store.GetString(test::Numbered("pad", static_cast<long long>(k))),
                padding + std::to_string(counter))
          << "round " << round << " key " << k;
    }
  }
  // Without this, a run in which every round took the early continue would pass without checking
  // anything.
  EXPECT_GT(lastSeen, 0) << "no writer ever finished a save";
  EXPECT_TRUE(CorruptCopies().empty());
}

// A writer that dies at an arbitrary byte of its write (the file size limit kills it with
// SIGXFSZ there) leaves the previous file whole.
TEST_F(SettingsFileDamageTest, AWriterDyingAtAnyByteLeavesThePreviousFile) {
  const std::string padding(3000, 'p');
  auto fill = [&](SettingsStore& store, int n) {
    store.SetInt("counter", n);
    for (int k = 0; k < 5; ++k)
      store.SetString(test::Numbered("pad", static_cast<long long>(k)),
                      padding + std::to_string(n));
  };
  SettingsStoreOptions batched = Options();
  batched.saveOnEveryChange = false;
  {
    SettingsStore store(batched);
    fill(store, 1);
    ASSERT_TRUE(store.Save());
  }
  const std::string before = test::ReadWholeFile(File());
  std::mt19937 random(777);
  for (int round = 0; round < 25; ++round) {
    // The counters 1 and 2 have the same number of digits, so the second snapshot is as long as
    // the first and any limit below that length stops its write partway.
    const auto limit = std::uniform_int_distribution<rlim_t>(1, before.size() - 1)(random);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DieWithParent(parent);
      const rlimit small{limit, limit};
      // Set after the fork, so the limit binds only the child and the parent can still write files
      // of any size.
      setrlimit(RLIMIT_FSIZE, &small);
      SettingsStoreOptions options;
      options.directory = folder.Path();
      options.saveOnEveryChange = false;
      SettingsStore store(options);
      fill(store, 2);
      store.Save();
      // A normal exit fails the signal check in the parent. _exit also skips the exit handlers and
      // static destructors inherited from the test process.
      _exit(0);  // only reached if the limit did not stop the write
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "round " << round;

    reports.clear();
    SettingsStore store(Options());
    EXPECT_TRUE(reports.empty()) << "round " << round;
    EXPECT_EQ(store.GetInt("counter"), 1) << "round " << round;
    // Comparing bytes as well as the counter shows that the file was not even rewritten with
    // different content.
    EXPECT_EQ(test::ReadWholeFile(File()), before) << "round " << round;
  }
  // Each killed writer may leave a partial temporary behind; the store opened after it in the same
  // round has to have removed it.
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
}  // namespace quarzel
