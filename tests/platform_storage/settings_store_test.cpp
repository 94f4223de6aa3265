/*
 * Writes settings through one store, opens another on the same folder and reads them back, so that
 * the file has to carry the values. The fixture gives each test its own temporary folder and a
 * list that collects the store's log messages; several tests also require that list to stay empty.
 * Later tests cover batched saving, a save that cannot succeed, refused keys, and change watches,
 * where the order of calls and the lifetimes of store and watch matter.
 */
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/platform_storage/temp_folder.h"

namespace quarzel {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Builds new options on each call, so a test can alter its own copy, as the batched and
  // failed-save tests do. The log callback captures the fixture, so a store made from these
  // options must not outlive it.
  SettingsStoreOptions Options() {
    SettingsStoreOptions options;
    options.directory = folder.Path();
    options.log = [this](const std::string& message) { reports.push_back(message); };
    return options;
  }
  std::filesystem::path File() const { return folder.Path() / SettingsStore::kFileName; }

  // Removed when the fixture is destroyed, which comes after the stores local to a test body are
  // gone.
  test::TempFolder folder;
  std::vector<std::string> reports;
};

TEST_F(SettingsStoreTest, IntegersSurviveARestart) {
  // 2147483647 would come back changed if the value passed through a float, and the minimum has no
  // positive counterpart in 32 bits, which catches code that handles sign and digits apart.
  const std::int32_t cases[] = {0,
                                1,
                                -1,
                                50,
                                std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()};
  {
    // The block ends the first store before the second one opens, as a program restart would.
    SettingsStore store(Options());
    for (std::size_t i = 0; i < std::size(cases); ++i)
      store.SetInt(test::Numbered("k", static_cast<long long>(i)), cases[i]);
  }
  SettingsStore reopened(Options());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The default 7 is not among the cases, so a lost key shows up as 7 and cannot pass by chance.
    EXPECT_EQ(reopened.GetInt(test::Numbered("k", static_cast<long long>(i)), 7), cases[i]) << i;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsStoreTest, FloatsSurviveARestartBitForBit) {
  const float cases[] = {0.8F,
                         0.0F,
                         -0.0F,
                         1.0F,
                         1e-30F,
                         3.4e38F,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  {
    SettingsStore store(Options());
    for (std::size_t i = 0; i < std::size(cases); ++i)
      store.SetFloat(test::Numbered("f", static_cast<long long>(i)), cases[i]);
    // NaN is unequal to itself, so it cannot join the table, which is checked with EXPECT_EQ.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  }
  SettingsStore reopened(Options());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float read = reopened.GetFloat(test::Numbered("f", static_cast<long long>(i)), 42.0F);
    // -0.0F == 0.0F is true, so the equality check alone would let a lost minus sign through.
    EXPECT_EQ(std::signbit(read), std::signbit(cases[i])) << i;
    EXPECT_EQ(read, cases[i]) << i;
  }
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan", 1.0F)));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsStoreTest, StringsSurviveARestartByteForByte) {
  // The length 10 is passed because a string built from the literal alone would stop at the nul
  // and hold just "nul". Values may hold bytes that are not UTF-8, while keys may not.
  const std::string cases[] = {"",
                               "Dark",
                               "O'Brien \"quoted\" \\ back",
                               "line\nbreak\ttab",
                               "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB2",  // UTF-8 with an emoji
                               std::string("nul\0inside", 10),
                               "\xFF\xFE not UTF-8 \xC3",
                               std::string(10000, 'x')};
  {
    SettingsStore store(Options());
    for (std::size_t i = 0; i < std::size(cases); ++i)
      store.SetString(test::Numbered("s", static_cast<long long>(i)), cases[i]);
  }
  SettingsStore reopened(Options());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(reopened.GetString(test::Numbered("s", static_cast<long long>(i)), "default"),
              cases[i])
        << i;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsStoreTest, AbsentKeysGiveTheDefaultAndFirstRunMakesNoFile) {
  SettingsStore store(Options());
  EXPECT_EQ(store.GetInt("WINNING_POINTS", 50), 50);
  EXPECT_FLOAT_EQ(store.GetFloat("MUSIC", 0.8F), 0.8F);
  EXPECT_EQ(store.GetString("MODE", "Light"), "Light");
  EXPECT_EQ(store.GetString("USER_NAME"), "");
  EXPECT_EQ(store.GetInt("EntryFeeAmount"), 0);
  EXPECT_FALSE(store.HasKey("MODE"));
  // Opening a store and reading defaults must not write anything; only a change may create the
  // file.
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SettingsStoreTest, AKeyHoldsOneKindAndOtherKindsReadAsDefault) {
  SettingsStore store(Options());
  store.SetString("WINS", "3");
  // The text "3" is not converted to a number: a getter of another kind treats the key as absent
  // and gives its default.
  EXPECT_EQ(store.GetInt("WINS", -1), -1);
  EXPECT_EQ(store.GetFloat("WINS", -1.0F), -1.0F);
  EXPECT_EQ(store.GetString("WINS"), "3");

  store.SetInt("WINS", 4);  // writing another kind replaces the value
  EXPECT_EQ(store.GetString("WINS", "none"), "none");
  EXPECT_EQ(store.GetInt("WINS"), 4);

  store.SetFloat("SFX", 0.5F);
  EXPECT_EQ(store.GetInt("SFX", 9), 9);

  // The first store is still open here. The reopened one sees its values because these options
  // save on every change.
  SettingsStore reopened(Options());
  EXPECT_EQ(reopened.GetString("WINS", "none"), "none");
  EXPECT_EQ(reopened.GetInt("WINS"), 4);
  EXPECT_EQ(reopened.GetInt("SFX", 9), 9);
  EXPECT_EQ(reopened.GetFloat("SFX"), 0.5F);
}

TEST_F(SettingsStoreTest, KeysAreCaseSensitive) {
  SettingsStore store(Options());
  store.SetString("MODE", "Dark");
  store.SetString("Mode", "Master");
  EXPECT_FALSE(store.HasKey("mode"));
  SettingsStore reopened(Options());
  EXPECT_EQ(reopened.GetString("MODE"), "Dark");
  EXPECT_EQ(reopened.GetString("Mode"), "Master");
  EXPECT_EQ(reopened.GetString("mode", "absent"), "absent");
  // Writes to one spelling after a reload, to show that loading kept two separate entries.
  reopened.SetString("Mode", "Offline");
  EXPECT_EQ(reopened.GetString("MODE"), "Dark");
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAllArePersisted) {
  {
    SettingsStore store(Options());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetInt("c", 3);
    store.DeleteKey("b");
    // Deleting an absent key must have no effect: "a" and "c" are still found by the next store.
    store.DeleteKey("missing");
    EXPECT_FALSE(store.HasKey("b"));
  }
  {
    SettingsStore store(Options());
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_TRUE(store.HasKey("c"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("a"));
  }
  // A third store is needed to show that DeleteAll reached the file and did not just empty the
  // second store's memory.
  SettingsStore store(Options());
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("c"));
}

TEST_F(SettingsStoreTest, EveryChangeIsOnDiskBeforeTheSetterReturns) {
  SettingsStore store(Options());
  store.SetInt("TOTAL_GAMES_PLAYED", 12);
  EXPECT_FALSE(store.HasUnsavedChanges());
  // A second store reads the file, not the first one's memory.
  SettingsStore other(Options());
  EXPECT_EQ(other.GetInt("TOTAL_GAMES_PLAYED"), 12);
}

TEST_F(SettingsStoreTest, BatchedChangesWaitForSave) {
  SettingsStoreOptions options = Options();
  // With this off, a setter changes memory and marks the store as unsaved; the file first appears
  // with Save.
  options.saveOnEveryChange = false;
  SettingsStore store(options);
  store.SetInt("x", 1);
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(store.HasUnsavedChanges());
  // This temporary store opens while the first is still alive, so the 1 can only come from the
  // file.
  EXPECT_EQ(SettingsStore(Options()).GetInt("x"), 1);
}

TEST_F(SettingsStoreTest, AFailedSaveIsReportedOnceAndKeepsTheValues) {
  // A plain file where the folder should be: nothing can be written below it.
  test::WriteWholeFile(folder.Path() / "blocked", "x");
  SettingsStoreOptions options = Options();
  options.directory = folder.Path() / "blocked";
  SettingsStore store(options);
  store.SetInt("a", 1);
  store.SetInt("a", 2);
  store.SetInt("a", 3);
  EXPECT_EQ(store.GetInt("a"), 3);
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_FALSE(store.Save());
  // Three changes and one explicit Save leave the data unsaved, yet a single message is allowed.
  // The assertion stops the test before reports[0] is read from an empty list.
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_NE(reports[0].find("cannot save"), std::string::npos) << reports[0];
  EXPECT_EQ(test::ReadWholeFile(folder.Path() / "blocked"), "x");
}

TEST_F(SettingsStoreTest, InvalidUtf8KeysAreRefusedWithAReport) {
  SettingsStore store(Options());
  // The byte FF never occurs in UTF-8. The escape ends before "k", which is not a hex digit.
  store.SetInt("bad\xFFkey", 1);
  EXPECT_FALSE(store.HasKey("bad\xFFkey"));
  EXPECT_EQ(reports.size(), 1U);
  store.SetInt("good", 1);  // the store still works
  EXPECT_EQ(SettingsStore(Options()).GetInt("good"), 1);
}

TEST_F(SettingsStoreTest, AWatchIsToldOfEveryChangeAndOfNothingElse) {
  SettingsStore store(Options());
  store.SetString("name", "ann");
  store.SetInt("wins", 3);
  int told = 0;
  // The returned handle keeps the watch going. The callback refers to a local counter, so the
  // watch must end before that counter does.
  auto watch = store.WatchChanges([&told] { ++told; });
  struct Case {
    const char* what;
    std::function<void(SettingsStore&)> act;
    int expected;  // calls it adds
  };
  // The order matters, as each case starts from what the one before left: "music" is added by the
  // third, deleted by the fifth and therefore missing in the sixth. DeleteAll then removes two
  // keys but counts as one change.
  const Case cases[] = {
      {"a new value", [](SettingsStore& s) { s.SetString("name", "bob"); }, 1},
      {"the same value again", [](SettingsStore& s) { s.SetString("name", "bob"); }, 0},
      {"a new key", [](SettingsStore& s) { s.SetFloat("music", 0.5F); }, 1},
      {"another kind under a key", [](SettingsStore& s) { s.SetString("wins", "3"); }, 1},
      {"a deleted key", [](SettingsStore& s) { s.DeleteKey("music"); }, 1},
      {"a missing key deleted", [](SettingsStore& s) { s.DeleteKey("music"); }, 0},
      {"everything deleted", [](SettingsStore& s) { s.DeleteAll(); }, 1},
      {"an empty store cleared", [](SettingsStore& s) { s.DeleteAll(); }, 0},
  };
  for (const Case& c : cases) {
    const int before = told;
    c.act(store);
    EXPECT_EQ(told - before, c.expected) << c.what;
  }
  watch.reset();
  store.SetString("name", "cy");
  // The table adds 1 + 0 + 1 + 1 + 1 + 0 + 1 + 0 = 5 calls, and the change after the reset adds
  // none.
  EXPECT_EQ(told, 5) << "an ended watch is not told";
}

TEST_F(SettingsStoreTest, AWatchMayOutliveItsStoreAndEndAnotherWhileTold) {
  // Declared outside the block so that it is still held after the store has been destroyed.
  SettingsStore::ChangeWatch survivor;
  {
    SettingsStore store(Options());
    int second = 0;
    SettingsStore::ChangeWatch other = store.WatchChanges([&second] { ++second; });
    // Ends the other watch from inside a notification, so the store must cope with its set of
    // watches changing while it tells them.
    survivor = store.WatchChanges([&other] { other.reset(); });
    store.SetInt("a", 1);
    store.SetInt("a", 2);
    EXPECT_EQ(second, 1) << "ended during the first change, not told of the second";
  }
  // The handle is not cleared when its store goes; it stays set until its holder resets it.
  ASSERT_NE(survivor, nullptr);
  survivor.reset();  // the store is gone; ending the watch touches nothing
}

}  // namespace
}  // namespace quarzel
