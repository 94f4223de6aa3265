// Reads of a large subtree go out as a stream: the JSON text written from the rows as they
// come, sent in chunks, on a bounded share of threads and connections of its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "server/storage/tree_json_stream.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/raw_connection.h"
#include "tests/server/support/store_fixture.h"

namespace quarzel::server::testing {
namespace {

using nlohmann::json;

TreePath P(const std::string& text) {
  return PathOf(text);
}

std::string StreamText(const std::string& base, const std::vector<TreeRow>& rows) {
  TreeJsonStream writer(base);
  std::string out;
  for (const TreeRow& row : rows)
    writer.Add(row, out);
  writer.Finish(out);
  return out;
}

TEST(TreeJsonStreamTest, WritesWhatTheRowsAssembleTo) {
  struct Case {
    const char* name;
    std::string base;
    json value;
  };
  const Case cases[] = {
      {"nothing", "users", json()},
      {"a leaf at the base", "users/u1/coins", 12},
      {"a flat object", "users/u1", {{"coins", 5}, {"username", "ann \"a\" \u00e9"}}},
      {"nesting that opens and closes",
       "",
       {{"a", {{"b", {{"c", 1}, {"d", {{"e", 2}}}}}, {"f", 3}}},
        {"g", {{"h", {{"i", {{"j", true}}}}}}},
        {"k", nullptr},
        {"l", 0.25}}},
      {"siblings whose keys sort around the slash",
       "users",
       {{"u1", {{"x", 1}}}, {"u1-x", {{"y", 2}}}, {"u1 z", 3}, {"u10", {{"z", {{"w", 4}}}}}}},
  };
  for (const Case& c : cases) {
    std::vector<TreeRow> rows = TreeRows::Flatten(P(c.base), c.value);
    std::sort(rows.begin(), rows.end(),
              [](const TreeRow& a, const TreeRow& b) { return a.path < b.path; });
    const std::string text = StreamText(c.base, rows);
    const json parsed = json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << c.name << ": " << text;
    const json assembled = rows.empty() ? json() : TreeRows::Assemble(P(c.base), rows);
    EXPECT_EQ(parsed, assembled) << c.name << ": " << text;
  }
  // Keys that need no reordering come out byte for byte as the whole read writes them.
  const json player = {{"TotalEarnedCoins", 0}, {"coins", 7},        {"email", "a@x.com"},
                       {"totalGamesPlayed", 2}, {"username", "ann"}, {"wins", 1}};
  const json users = {{"uidA", player}, {"uidB", player}};
  std::vector<TreeRow> rows = TreeRows::Flatten(P("users"), users);
  std::sort(rows.begin(), rows.end(),
            [](const TreeRow& a, const TreeRow& b) { return a.path < b.path; });
  EXPECT_EQ(StreamText("users", rows), users.dump());
}

// The body of a chunked answer as far as it came; `complete` tells whether its last chunk did.
std::string Dechunk(const std::string& raw, bool& complete) {
  complete = false;
  std::string body;
  std::size_t at = raw.find("\r\n\r\n");
  if (at == std::string::npos)
    return body;
  at += 4;
  while (true) {
    const std::size_t lineEnd = raw.find("\r\n", at);
    if (lineEnd == std::string::npos)
      return body;
    const std::size_t size = std::stoul(raw.substr(at, lineEnd - at), nullptr, 16);
    if (size == 0) {
      complete = raw.compare(lineEnd, 4, "\r\n\r\n") == 0;
      return body;
    }
    if (lineEnd + 2 + size + 2 > raw.size())
      return body + raw.substr(lineEnd + 2, std::min(size, raw.size() - lineEnd - 2));
    body += raw.substr(lineEnd + 2, size);
    at = lineEnd + 2 + size + 2;
  }
}

class StreamedRead : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure())
      return;
  }
  // `count` players of six keys each, from number `first` on.
  json Players(int count, int first = 0, std::size_t nameBytes = 8) {
    json users = json::object();
    for (int i = first; i < first + count; ++i) {
      users["uid" + std::to_string(100000 + i)] = {
          {"username", "player " + std::to_string(i) + std::string(nameBytes, 'n')},
          {"totalGamesPlayed", i},
          {"wins", i / 2},
          {"email", "p" + std::to_string(i) + "@example.com"},
          {"TotalEarnedCoins", i * 3},
          {"coins", 1000 - i}};
    }
    return users;
  }
  // 10,000 players with long names (about 13 MB of JSON, more than the socket buffers
  // hold), written through `client`; what was written.
  json StoreLargeUsers(HttpClient& client) {
    json users = json::object();
    for (int part = 0; part < 5; ++part) {
      const json players = Players(2000, part * 2000, 1200);
      EXPECT_EQ(client.Send("PATCH", "/db/users", players.dump(), adminCredential).status, 200);
      users.update(players);
    }
    return users;
  }
};

TEST_P(StreamedRead, ALargeSubtreeComesInChunksAndMeansWhatAWholeReadWould) {
  StartServer();
  HttpClient client(Port());
  const json users = Players(1500);  // 9,000 rows
  ASSERT_EQ(client.Put("/db/users", users.dump(), adminCredential).status, 200);
  HttpResult all = client.Get("/db/users", adminCredential);
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.headers.count("Content-Length"), 0u);
  EXPECT_EQ(all.headers["Transfer-Encoding"], "chunked");
  EXPECT_EQ(all.headers["Content-Type"], "application/json");
  EXPECT_EQ(all.Json(), users);
  EXPECT_EQ(all.body, users.dump()) << "the same text as a whole read";
  const HttpResult root = client.Get("/db", adminCredential);
  ASSERT_EQ(root.status, 200);
  EXPECT_EQ(root.Json()["users"], users);
  EXPECT_TRUE(root.Json().contains("gameSettings"));

  // The connection carries on after the stream, and a small read is sent whole as before.
  HttpResult one = client.Get("/db/users/uid100007", adminCredential);
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.Json(), users["uid100007"]);
  EXPECT_EQ(one.headers.count("Transfer-Encoding"), 0u);
  EXPECT_EQ(one.headers["Content-Length"], std::to_string(one.body.size()));
  EXPECT_EQ(client.Get("/db/nothing/here", adminCredential).body, "null");

  // A small read is written from its rows' text as well: keys that sort around the slash
  // (so path order is not key order) still come back as the value written.
  const json odd = {{"a", {{"x", 1}, {"y", {{"z", true}}}}},
                    {"a-b", 2.5},
                    {"a b", "s \"q\""},
                    {"a0", {{"q", {{"r", 1}}}}}};
  ASSERT_EQ(client.Put("/db/users/odd", odd.dump(), adminCredential).status, 200);
  const HttpResult back = client.Get("/db/users/odd", adminCredential);
  ASSERT_EQ(back.status, 200);
  EXPECT_EQ(back.Json(), odd) << back.body;
  EXPECT_EQ(back.headers.count("Transfer-Encoding"), 0u);
}

// A whole read of /db/users on `reader` by `token`: what came until its headers had.
std::string BeginUsersStream(RawConnection& reader, const std::string& token) {
  reader.Send("GET /db/users HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  std::string received;
  Eventually(
      [&] {
        received += reader.ReadUntilClosed(std::chrono::milliseconds(50));
        return received.find("\r\n\r\n") != std::string::npos;
      },
      std::chrono::milliseconds(0));
  return received;
}

// Streams take their own bounded share: over it a large read is told to come back, while
// small requests go on being answered; a stream whose reader left frees its place.
TEST_P(StreamedRead, StreamsBeyondTheirShareAreRefusedAndSmallRequestsGoOn) {
  ServerConfig config = MakeConfig();
  config.scanThreads = 1;
  config.scanQueue = 1;
  StartServer(config);
  HttpClient client(Port());
  // Far more than the socket buffers hold (about 13 MB), so a reader that does not read
  // holds its stream.
  for (int part = 0; part < 5; ++part) {
    ASSERT_EQ(
        client.Send("PATCH", "/db/users", Players(2000, part * 2000, 1200).dump(), adminCredential)
            .status,
        200);
  }

  auto stalled = std::make_unique<RawConnection>(Port());
  // Its stream has begun once its head arrives; from then on it is not read.
  const std::string begun = BeginUsersStream(*stalled, adminCredential);
  ASSERT_NE(begun.find("200 OK"), std::string::npos);
  int status = 0;
  const auto usersAnswer = [&](int wanted) {
    return Eventually(
        [&] {
          status = client.Get("/db/users", adminCredential).status;
          return status == wanted;
        },
        std::chrono::milliseconds(20));
  };
  usersAnswer(503);
  EXPECT_EQ(status, 503) << "the one place is taken by the stalled reader";
  EXPECT_EQ(client.Get("/health").status, 200);
  EXPECT_EQ(client.Get("/db/users/uid100001/coins", adminCredential).body, "999");
  EXPECT_EQ(client.Put("/db/users/uid100001/coins", "5", adminCredential).status, 200);

  stalled.reset();  // the reader leaves: its stream ends and frees the place
  usersAnswer(200);
  EXPECT_EQ(status, 200);
}

// The rest of an answer that failed after it began: visibly cut (no last chunk, so no body
// a parser would take for whole) and its connection closed.
void ExpectCutAnswer(RawConnection& reader, std::string received, std::size_t wholeBytes) {
  received += reader.ReadUntilClosed(std::chrono::seconds(30));
  ASSERT_TRUE(reader.WaitClosed(std::chrono::seconds(1))) << "the cut answer ends its connection";
  ASSERT_NE(received.find("200 OK"), std::string::npos) << received.substr(0, 200);
  bool complete = true;
  const std::string body = Dechunk(received, complete);
  EXPECT_FALSE(complete) << "no last chunk after a failure";
  EXPECT_GT(body.size(), 0u);
  EXPECT_LT(body.size(), wholeBytes);
  EXPECT_TRUE(json::parse(body, nullptr, false).is_discarded());
}

// The stream's database connection is ended by the database while the stream is halfway
// out. The reader must see an answer that is visibly cut, and the server must go on
// answering, the stream lane with a new connection.
class StreamedReadOnPostgres : public StreamedRead {};

TEST_P(StreamedReadOnPostgres, AConnectionEndedMidStreamCutsTheAnswerAndTheServerGoesOn) {
  StartServer();
  HttpClient client(Port());
  const json users = StoreLargeUsers(client);
  ASSERT_FALSE(HasFailure());

  // A small receive buffer, so that a reader that holds back stops the stream partway.
  RawConnection reader(Port(), "127.0.0.1", 64 * 1024);
  const std::string received = BeginUsersStream(reader, adminCredential);
  ASSERT_NE(received.find("200 OK"), std::string::npos) << received.substr(0, 200);

  // The stream's connection is the one that last fetched from its cursor.
  std::string error;
  Eventually(
      [&] {
        error = SqlOnTheSide(
            databaseUrl,
            "DO $$ BEGIN IF (SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
            " WHERE datname = current_database() AND query LIKE 'FETCH%') <> 1 THEN"
            " RAISE EXCEPTION 'no stream found'; END IF; END $$");
        return error.empty();
      },
      std::chrono::milliseconds(50));
  ASSERT_EQ(error, "");
  ExpectCutAnswer(reader, received, users.dump().size());

  HttpClient after(Port());
  EXPECT_EQ(after.Get("/health").status, 200);
  const HttpResult again = after.Get("/db/users", adminCredential);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.Json(), users);
  EXPECT_EQ(after.Get("/db/users/uid100001/coins", adminCredential).body, "999");
}

// On SQLite the read itself fails halfway: a page of the file in the middle of the subtree
// is damaged, as a failing disk would leave it. The answer is cut the same way, and the
// server goes on answering, other streams included.
class StreamedReadOnSqlite : public StreamedRead {
 protected:
  // Damages the leaf page of the tree that lies `share` of the way through its leaves, once
  // every write has been copied from the log into the file.
  void DamageTreeLeaf(double share) {
    const std::string file = (std::filesystem::path(dataDir) / "quarzel.sqlite3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const auto column = [&](const char* sql) {
      std::vector<std::int64_t> values;
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      while (sqlite3_step(st) == SQLITE_ROW)
        values.push_back(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
      return values;
    };
    const std::vector<std::int64_t> checkpoint = column("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::vector<std::int64_t> pageSize = column("PRAGMA page_size");
    const std::vector<std::int64_t> leaves =
        column("SELECT pageno FROM dbstat WHERE name = 'tree' AND pagetype = 'leaf' ORDER BY path");
    sqlite3_close(db);
    ASSERT_EQ(checkpoint.size(), 1u);
    ASSERT_EQ(checkpoint[0], 0) << "the checkpoint was not blocked";
    ASSERT_EQ(pageSize.size(), 1u);
    ASSERT_GT(leaves.size(), 100u);
    const std::int64_t page =
        leaves[static_cast<std::size_t>(share * static_cast<double>(leaves.size()))];
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp((page - 1) * pageSize[0]);
    const std::string garbage(static_cast<std::size_t>(pageSize[0]), '\xff');
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(out.good());
  }
};

TEST_P(StreamedReadOnSqlite, AReadFailingMidStreamCutsTheAnswerAndTheServerGoesOn) {
  StartServer();
  HttpClient client(Port());
  const json users = StoreLargeUsers(client);
  ASSERT_FALSE(HasFailure());
  const json others = Players(500);  // 3,000 rows: streamed too, and apart from the damage
  ASSERT_EQ(client.Put("/db/others", others.dump(), adminCredential).status, 200);
  DamageTreeLeaf(0.6);

  RawConnection reader(Port());
  const std::string received = BeginUsersStream(reader, adminCredential);
  ExpectCutAnswer(reader, received, users.dump().size());

  HttpClient after(Port());
  EXPECT_EQ(after.Get("/health").status, 200);
  EXPECT_EQ(after.Get("/db/users/uid100001/coins", adminCredential).body, "999");
  EXPECT_EQ(after.Put("/db/users/uid100001/coins", "5", adminCredential).status, 200);
  HttpResult stream = after.Get("/db/others", adminCredential);
  ASSERT_EQ(stream.status, 200);
  EXPECT_EQ(stream.headers["Transfer-Encoding"], "chunked");
  EXPECT_EQ(stream.Json(), others);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StreamedRead, ::testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, StreamedRead, ::testing::Values(Backend::Postgres), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, StreamedReadOnPostgres, ::testing::Values(Backend::Postgres),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, StreamedReadOnSqlite, ::testing::Values(Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace quarzel::server::testing
