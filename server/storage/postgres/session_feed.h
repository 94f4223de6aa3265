#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/storage/session_cache.h"

struct pg_conn;

namespace quarzel::server {

// Revocations of sessions by every process that shares the database, heard on the
// notification channel "quarzel_sessions". Triggers on the sessions table send the token
// hash of each session deleted or changed, or "*" when many at once or the whole table go.
// Each notice takes its session out of `cache` and is answered on `ackChannel`, so that a
// revoking process can wait until every cache has let the session go. While the feed is not
// listening (its connection lost) notices may be missed: CatchUp says so, and the cache is emptied
// once listening again.
class SessionFeed {
 public:
  static constexpr const char* channel = "quarzel_sessions";
  // Each listener answers every notice it took in on this channel, with the same text.
  static constexpr const char* ackChannel = "quarzel_sessions_ack";
  // The application name of the listening connections, by which they are counted.
  static constexpr const char* listenerName = "quarzel-session-feed";

  SessionFeed(std::string url, SessionCache& cache);
  ~SessionFeed();
  SessionFeed(const SessionFeed&) = delete;
  SessionFeed& operator=(const SessionFeed&) = delete;

  // Takes in the notices that have arrived, without waiting; false while not listening.
  bool CatchUp();
  // True when nothing has arrived since the last notices were taken in; false when
  // something has, or the feed is busy or not listening (CatchUp then tells). Never waits,
  // and takes no lock: every I/O thread asks it on every quick read.
  bool CatchUpIfFree();
  // Call before revoking `tokenHash`, then Await its answers.
  void Expect(const std::string& tokenHash);
  // True once `listeners` listeners (this one included) have answered the notice for
  // `tokenHash` (or one for all), that is have dropped it from their caches, within `limit`.
  bool Await(const std::string& tokenHash, int listeners, std::chrono::milliseconds limit);

 private:
  // Counts one change of the connection or its input for CatchUpIfFree while it lives.
  class Changing {
   public:
    explicit Changing(SessionFeed& feed) : feed(feed) { ++feed.changesBegun; }
    ~Changing() { ++feed.changesEnded; }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;

   private:
    SessionFeed& feed;
  };

  void Run();
  bool Listen();
  bool TakeNotices();
  void Drop();

  const std::string url;
  SessionCache& cache;
  std::mutex mutex;
  std::condition_variable heard;
  pg_conn* conn = nullptr;
  bool live = false;
  bool stopping = false;
  std::unordered_map<std::string, int> expected;  // token hash → answers so far
  // For CatchUpIfFree, which reads them without the mutex: the socket listened on (-1 while
  // not listening), and how many times the connection's input began and ended being taken
  // in or the connection changed (under the mutex). Equal counts, unchanged across its poll,
  // mean nothing the socket held was on its way into the cache meanwhile.
  std::atomic<int> watched{-1};
  std::atomic<std::uint64_t> changesBegun{0};
  std::atomic<std::uint64_t> changesEnded{0};
  std::thread thread;
};

}  // namespace quarzel::server
