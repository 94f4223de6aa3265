#include "server/storage/postgres/session_feed.h"

#include <libpq-fe.h>
#include <poll.h>

#include "server/core/logger.h"

namespace quarzel::server {

SessionFeed::SessionFeed(std::string url, SessionCache& cache) : url(std::move(url)), cache(cache) {
  {
    std::lock_guard lock(mutex);
    Listen();
  }
  thread = std::thread([this] { Run(); });
}

SessionFeed::~SessionFeed() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  heard.notify_all();
  thread.join();
  Drop();
}

void SessionFeed::Drop() {
  const Changing changing(*this);
  watched = -1;
  if (conn)
    PQfinish(conn);
  conn = nullptr;
  live = false;
}

// Under the mutex.
bool SessionFeed::Listen() {
  const Changing changing(*this);
  Drop();
  conn = PQconnectdb(url.c_str());
  if (PQstatus(conn) == CONNECTION_OK) {
    const std::string sql = std::string("SET application_name = '") + listenerName + "'; LISTEN " +
                            channel + "; LISTEN " + ackChannel;
    PGresult* result = PQexec(conn, sql.c_str());
    live = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  if (!live) {
    Drop();
    return false;
  }
  // Whatever was revoked while nobody listened is unknown: start afresh.
  cache.ForgetAll();
  watched = PQsocket(conn);
  return true;
}

// Under the mutex. False when the connection is gone.
bool SessionFeed::TakeNotices() {
  if (!live)
    return false;
  const Changing changing(*this);
  if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) {
    Drop();
    cache.ForgetAll();
    Logger::Log("warn", "session_feed_lost", {{"error", "the notification connection dropped"}});
    return false;
  }
  bool any = false;
  while (PGnotify* notice = PQnotifies(conn)) {
    const std::string tokenHash = notice->extra ? notice->extra : "";
    const bool answer = notice->relname && std::string(notice->relname) == ackChannel;
    PQfreemem(notice);
    any = true;
    if (answer) {
      for (auto& [hash, answers] : expected) {
        if (tokenHash == "*" || tokenHash == hash)
          ++answers;
      }
      continue;
    }
    if (tokenHash == "*")
      cache.ForgetAll();
    else
      cache.Forget(tokenHash);
    // Tells the revoking process that this cache no longer answers for the session.
    const char* values[] = {tokenHash.c_str()};
    const std::string sql = std::string("SELECT pg_notify('") + ackChannel + "', $1)";
    PGresult* result = PQexecParams(conn, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
    PQclear(result);
  }
  if (any)
    heard.notify_all();
  return true;
}

bool SessionFeed::CatchUp() {
  std::lock_guard lock(mutex);
  return TakeNotices();
}

// Taking notices in answers each with a round trip, which must not happen on a thread that
// may not wait; so this only tells whether there is anything to take in. A notice the feed
// has read from the socket but not yet applied is seen by the counts: its reading began
// before the poll and had not ended before it, or began after the counts were first read.
bool SessionFeed::CatchUpIfFree() {
  const std::uint64_t ended = changesEnded.load();
  const std::uint64_t begun = changesBegun.load();
  const int socket = watched.load();
  if (begun != ended || socket < 0)
    return false;
  pollfd watch{socket, POLLIN, 0};
  const bool quiet = poll(&watch, 1, 0) == 0;
  return quiet && changesBegun.load() == begun;
}

void SessionFeed::Expect(const std::string& tokenHash) {
  std::lock_guard lock(mutex);
  expected[tokenHash] = 0;
}

bool SessionFeed::Await(const std::string& tokenHash, int listeners,
                        std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex);
  bool came = false;
  while (true) {
    TakeNotices();
    const auto it = expected.find(tokenHash);
    came = it == expected.end() || it->second >= listeners;
    if (came || !live || std::chrono::steady_clock::now() >= deadline)
      break;
    heard.wait_until(
        lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
  }
  expected.erase(tokenHash);
  return came;
}

void SessionFeed::Run() {
  bool reported = false;
  while (true) {
    int socket = -1;
    {
      std::unique_lock lock(mutex);
      if (stopping)
        return;
      if (!live) {
        if (!Listen()) {
          if (!reported)
            Logger::Log("warn", "session_feed_down", {{"retry", "every second"}});
          reported = true;
          heard.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; });
          continue;
        }
        if (reported)
          Logger::Log("info", "session_feed_up", {});
        reported = false;
      }
      socket = PQsocket(conn);
    }
    pollfd watch{socket, POLLIN, 0};
    // Short, so that stopping is noticed soon.
    poll(&watch, 1, 200);
    std::lock_guard lock(mutex);
    if (live && PQsocket(conn) == socket)
      TakeNotices();
  }
}

}  // namespace quarzel::server
