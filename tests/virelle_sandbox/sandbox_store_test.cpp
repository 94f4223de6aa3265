/*
 * Exercises the sandbox's data store directly on temporary files, without starting the program.
 * Each store is loaded first and then changed through a function passed to `Update`; both calls
 * return an empty string on success and a description of the problem otherwise. The store tests
 * follow data to disk and back, and check what remains after a bad file, a failed save or too many
 * transactions. The last two tests need no file and cover password hashing and input validation.
 */
#include "tools/virelle_sandbox/sandbox_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/virelle_sandbox/sandbox_process.h"

namespace virelle {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SandboxStore, SavesAndLoadsAccountsAndFunds) {
  sandbox_test::TempFolder folder;
  const auto path = folder.File("data.json");
  {
    // The inner block destroys this store before `again` opens the path, so the values checked
    // later can come only from the file.
    SandboxStore store(path);
    ASSERT_EQ(store.Load(), "");
    ASSERT_EQ(store.Update([](SandboxData& data) {
      data.merchantFundsCents = 700;
      data.accounts.push_back({"a@b.c", "hash", 1234});
      data.transactions.push_back({"pay", "a@b.c", 5, "44444", "t"});
      return true;
    }),
              "");
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type that `st_mode` also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds password hashes";

  SandboxStore again(path);
  ASSERT_EQ(again.Load(), "");
  EXPECT_EQ(again.Data().merchantFundsCents, 700);
  ASSERT_NE(again.Data().Find("a@b.c"), nullptr);
  EXPECT_EQ(again.Data().Find("a@b.c")->balanceCents, 1234);
  ASSERT_EQ(again.Data().transactions.size(), 1u);
  EXPECT_EQ(again.Data().transactions[0].orderId, "44444");
}

TEST(SandboxStore, RefusesMalformedFilesAndLeavesThemAlone) {
  // In order: not JSON, wrong top-level type, funds missing, funds negative, a balance missing,
  // and two accounts whose emails differ only in case.
  const char* bad[] = {
      "not json",
      "[]",
      R"({"accounts": []})",
      R"({"merchantFundsCents": -1, "accounts": []})",
      R"({"merchantFundsCents": 0, "accounts": [{"email": "a@b.c", "passwordHash": "h"}]})",
      R"({"merchantFundsCents": 0, "accounts": [{"email": "a@b.c", "passwordHash": "h",
          "balanceCents": 1}, {"email": "A@B.C", "passwordHash": "h", "balanceCents": 2}]})",
  };
  sandbox_test::TempFolder folder;
  const auto path = folder.File("data.json");
  for (const char* text : bad) {
    {
      // The block closes the stream, so the text is on disk before `Load` reads it. Opening also
      // empties the file left by the previous case.
      std::ofstream out(path);
      out << text;
    }
    SandboxStore store(path);
    EXPECT_NE(store.Load(), "") << text;
    EXPECT_EQ(ReadAll(path), text);
  }
}

TEST(SandboxStore, FailedSaveKeepsTheOldState) {
  sandbox_test::TempFolder folder;
  // A missing file loads as an empty store, so `Load` succeeds here; only the save fails, because
  // the parent folder does not exist.
  SandboxStore store(folder.File("missing-folder/data.json"));
  ASSERT_EQ(store.Load(), "");
  const auto problem = store.Update([](SandboxData& data) {
    data.merchantFundsCents = 99;
    return true;
  });
  EXPECT_NE(problem, "");
  // The function had already set 99, so reading 0 shows that a failed save also undoes the change
  // in memory.
  EXPECT_EQ(store.Data().merchantFundsCents, 0);
}

TEST(SandboxStore, TransactionLogIsBounded) {
  sandbox_test::TempFolder folder;
  SandboxStore store(folder.File("data.json"));
  ASSERT_EQ(store.Load(), "");
  ASSERT_EQ(store.Update([](SandboxData& data) {
    // Amounts number the entries from 0, so the front one tells which were dropped: with five too
    // many, 0 to 4 go and 5 is first.
    for (std::size_t i = 0; i < SandboxStore::kMaxTransactions + 5; ++i) {
      data.transactions.push_back({"pay", "a@b.c", static_cast<std::int64_t>(i), "1", ""});
    }
    return true;
  }),
            "");
  ASSERT_EQ(store.Data().transactions.size(), SandboxStore::kMaxTransactions);
  EXPECT_EQ(store.Data().transactions.front().amountCents, 5) << "the oldest entries go first";
}

TEST(SandboxStore, PasswordsAreArgon2idHashes) {
  const auto hash = HashPassword("s3cret pass");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  EXPECT_TRUE(VerifyPassword(hash, "s3cret pass"));
  // Differs from the real password only in the case of its last letter.
  EXPECT_FALSE(VerifyPassword(hash, "s3cret pasS"));
}

TEST(SandboxStore, ValidatesEmailsAndPasswords) {
  EXPECT_EQ(ValidateEmail("player@example.com"), "");
  for (const char* email : {"", "no-at", "@x", "x@", "a@b@c", "a b@c", "a\n@c"}) {
    EXPECT_NE(ValidateEmail(email), "") << email;
  }
  // 257 characters in an otherwise well-formed address, so only the length can be the reason for
  // refusal.
  EXPECT_NE(ValidateEmail(std::string(255, 'a') + "@b"), "");
  EXPECT_EQ(ValidatePassword("x"), "");
  EXPECT_NE(ValidatePassword(""), "");
  EXPECT_NE(ValidatePassword(std::string(129, 'x')), "");
}

}  // namespace
}  // namespace virelle
