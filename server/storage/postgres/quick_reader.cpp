#include "server/storage/postgres/quick_reader.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

#include "server/core/logger.h"
#include "server/storage/postgres/tree_statements.h"

namespace quarzel::server {

namespace asio = boost::asio;

namespace {

// Prepared once per connection, before any read is sent on it.
constexpr const char* beginName = "quick_begin";
constexpr const char* allName = "quick_all";
constexpr const char* subtreeName = "quick_subtree";
constexpr const char* commitName = "quick_commit";

constexpr std::chrono::milliseconds firstRetry{50};
constexpr std::chrono::milliseconds lastRetry{2000};

// Whether more of the database's answer waits in the socket. The loop hears of new data
// only (its epoll is edge-triggered), and libpq may leave some unread when it fills its
// buffer.
bool Readable(int socket) {
  pollfd watch{socket, POLLIN, 0};
  return poll(&watch, 1, 0) > 0;
}

}  // namespace

// One connection: its reads in pipeline order, each BEGIN, SELECT, COMMIT and a sync.
struct PostgresQuickReader::Link {
  struct Pending {
    Done done;  // empty for the statements that set the connection up
    std::size_t maxRows = 0;
    bool failed = false;
    std::vector<TreeRow> rows;
  };

  Link(asio::io_context& loop, std::string url) : url(std::move(url)), socket(loop), retry(loop) {}
  ~Link() { Close(); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool Ready() const { return conn && !connecting; }
  std::size_t Load() const { return inFlight.size(); }

  // Before the loop runs: waits for the connection, so that a server is ready for quick
  // reads once it has started.
  void ConnectNow() {
    const char* keys[] = {"dbname", "application_name", nullptr};
    const char* values[] = {url.c_str(), applicationName, nullptr};
    conn = PQconnectdbParams(keys, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      Lost(conn ? PQerrorMessage(conn) : "out of memory");
      return;
    }
    Opened();
  }

  // On the loop: the connection is made without waiting for it.
  void Connect() {
    const char* keys[] = {"dbname", "application_name", nullptr};
    const char* values[] = {url.c_str(), applicationName, nullptr};
    conn = PQconnectStartParams(keys, values, 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD) {
      Lost(conn ? PQerrorMessage(conn) : "out of memory");
      return;
    }
    connecting = true;
    ContinueConnect(PGRES_POLLING_WRITING);
  }

  // libpq may change sockets while it connects (another host, another attempt), so the loop
  // watches the current one anew at each step.
  void ContinueConnect(PostgresPollingStatusType wants) {
    if (wants == PGRES_POLLING_FAILED) {
      Lost(PQerrorMessage(conn));
      return;
    }
    if (wants == PGRES_POLLING_OK) {
      Opened();
      return;
    }
    if (!Watch(true))
      return;
    socket.async_wait(wants == PGRES_POLLING_READING ? asio::posix::descriptor_base::wait_read
                                                     : asio::posix::descriptor_base::wait_write,
                      [this, at = generation](const boost::system::error_code& ec) {
                        if (ec == asio::error::operation_aborted || at != generation)
                          return;
                        ContinueConnect(PQconnectPoll(conn));
                      });
  }

  bool Watch(bool anew) {
    if (anew && socket.is_open())
      socket.release();
    if (socket.is_open())
      return true;
    boost::system::error_code ec;
    socket.assign(PQsocket(conn), ec);
    if (ec) {
      Lost("cannot watch the database connection: " + ec.message());
      return false;
    }
    return true;
  }

  void Opened() {
    connecting = false;
    if (PQsetnonblocking(conn, 1) != 0 || PQenterPipelineMode(conn) != 1) {
      Lost(PQerrorMessage(conn));
      return;
    }
    const bool sent =
        PQsendQueryParams(conn, "SET client_min_messages TO warning", 0, nullptr, nullptr, nullptr,
                          nullptr, 0) == 1 &&
        PQsendPrepare(conn, beginName, tree_statements::beginRead, 0, nullptr) == 1 &&
        PQsendPrepare(conn, allName, tree_statements::selectAll, 1, nullptr) == 1 &&
        PQsendPrepare(conn, subtreeName, tree_statements::selectSubtree, 4, nullptr) == 1 &&
        PQsendPrepare(conn, commitName, "COMMIT", 0, nullptr) == 1 && PQpipelineSync(conn) == 1;
    if (!sent) {
      Lost(PQerrorMessage(conn));
      return;
    }
    if (!Watch(true))
      return;
    // Reads may follow at once: the pipeline runs them after the statements they use.
    inFlight.push_back(Pending{});
    Pump();
  }

  // False when the connection cannot take the read (the caller answers it unserved).
  bool Send(const std::string& pathText, std::size_t maxRows, Done& done) {
    const std::string most = std::to_string(maxRows + 1);
    const std::string low = pathText + "/";
    const std::string high = pathText + "0";
    const char* subtree[] = {pathText.c_str(), low.c_str(), high.c_str(), most.c_str()};
    const char* all[] = {most.c_str()};
    const bool root = pathText.empty();
    const bool sent = PQsendQueryPrepared(conn, beginName, 0, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQsendQueryPrepared(conn, root ? allName : subtreeName, root ? 1 : 4,
                                          root ? all : subtree, nullptr, nullptr, 0) == 1 &&
                      PQsendQueryPrepared(conn, commitName, 0, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQpipelineSync(conn) == 1;
    if (!sent) {
      // Part of the read may have gone into the pipeline: nothing after it can be trusted.
      Lost(PQerrorMessage(conn));
      return false;
    }
    Pending read;
    read.done = std::move(done);
    read.maxRows = maxRows;
    inFlight.push_back(std::move(read));
    Pump();
    return true;
  }

  // Sends what is buffered, takes in every answer that has come, and waits for the socket
  // again: to write while something is still to go, to read always, so that a connection
  // the database drops is noticed and opened again before a read would meet it.
  void Pump() {
    const int flushed = PQflush(conn);
    if (flushed < 0) {
      Lost(PQerrorMessage(conn));
      return;
    }
    if (!TakeAnswers())
      return;
    if (flushed == 1 && !waitingToWrite)
      WaitFor(asio::posix::descriptor_base::wait_write, waitingToWrite, &Link::Pump);
    if (!waitingToRead)
      WaitFor(asio::posix::descriptor_base::wait_read, waitingToRead, &Link::OnReadable);
  }

  // Calls `then` once the socket is ready, unless the connection has gone meanwhile.
  void WaitFor(asio::posix::descriptor_base::wait_type what, bool& waiting, void (Link::*then)()) {
    waiting = true;
    socket.async_wait(what,
                      [this, &waiting, then, at = generation](const boost::system::error_code& ec) {
                        if (ec == asio::error::operation_aborted || at != generation)
                          return;
                        waiting = false;
                        (this->*then)();
                      });
  }

  void OnReadable() {
    do {
      if (PQconsumeInput(conn) == 0) {
        Lost(PQerrorMessage(conn));
        return;
      }
      if (!TakeAnswers())
        return;
    } while (!inFlight.empty() && Readable(PQsocket(conn)));
    Pump();
  }

  // Answers the reads whose results are all in, in order, without waiting for more. False
  // when the connection was lost on the way.
  bool TakeAnswers() {
    const std::uint64_t at = generation;
    bool betweenResults = false;  // a null after a statement's results; two: nothing more yet
    while (!inFlight.empty() && PQisBusy(conn) == 0) {
      PGresult* result = PQgetResult(conn);
      if (!result) {
        if (betweenResults)
          break;
        betweenResults = true;
        continue;
      }
      betweenResults = false;
      Pending& head = inFlight.front();
      const ExecStatusType status = PQresultStatus(result);
      if (status == PGRES_TUPLES_OK) {
        const int count = PQntuples(result);
        head.rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
          head.rows.push_back({std::string(PQgetvalue(result, i, 0),
                                           static_cast<std::size_t>(PQgetlength(result, i, 0))),
                               std::string(PQgetvalue(result, i, 1),
                                           static_cast<std::size_t>(PQgetlength(result, i, 1)))});
        }
      } else if (status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_SYNC) {
        head.failed = true;
      }
      PQclear(result);
      if (status != PGRES_PIPELINE_SYNC)
        continue;
      Pending done = std::move(head);
      inFlight.pop_front();
      if (done.failed) {
        // A statement failed inside BEGIN: the transaction stays aborted past the sync and
        // would fail every read after it, so the connection starts afresh. The read goes to
        // a worker, which reports what is wrong.
        inFlight.push_front(std::move(done));
        Lost(PQerrorMessage(conn));
        return false;
      }
      if (!done.done) {
        if (reportedDown)
          Logger::Log("info", "quick_read_link_up", {});
        reportedDown = false;
        backoff = std::chrono::milliseconds(0);
        continue;
      }
      Answer(done);
      if (at != generation)
        return false;
    }
    if (PQstatus(conn) == CONNECTION_BAD) {
      Lost(PQerrorMessage(conn));
      return false;
    }
    return true;
  }

  static void Answer(Pending& read) {
    Result result;
    result.served = true;
    if (read.rows.size() <= read.maxRows)
      result.rows = std::move(read.rows);
    read.done(std::move(result));
  }

  // Hands every read in flight back unserved, drops the connection and opens it again after
  // a pause that grows while the database stays away.
  void Lost(const std::string& why) {
    if (!reportedDown) {
      Logger::Log("warn", "quick_read_link_down",
                  {{"error", why}, {"retry", "within two seconds; reads go to the workers"}});
    }
    reportedDown = true;
    std::deque<Pending> unanswered;
    unanswered.swap(inFlight);
    Close();
    backoff = std::clamp(backoff * 2, firstRetry, lastRetry);
    retry.expires_after(backoff);
    retry.async_wait([this](const boost::system::error_code& ec) {
      if (!ec)
        Connect();
    });
    for (Pending& read : unanswered) {
      if (read.done)
        read.done(Result{});
    }
  }

  void Close() {
    ++generation;
    waitingToRead = false;
    waitingToWrite = false;
    connecting = false;
    if (socket.is_open())
      socket.release();  // libpq owns the descriptor and closes it
    if (conn)
      PQfinish(conn);
    conn = nullptr;
  }

  const std::string url;
  PGconn* conn = nullptr;
  asio::posix::stream_descriptor socket;
  asio::steady_timer retry;
  std::deque<Pending> inFlight;
  // Bumped whenever the connection goes, so that waits begun on it do nothing.
  std::uint64_t generation = 0;
  bool connecting = false;
  bool waitingToRead = false;
  bool waitingToWrite = false;
  bool reportedDown = false;
  std::chrono::milliseconds backoff{0};
};

PostgresQuickReader::PostgresQuickReader(asio::io_context& loop, const std::string& url,
                                         int connections) {
  for (int i = 0; i < std::max(connections, 1); ++i) {
    links.push_back(std::make_unique<Link>(loop, url));
    links.back()->ConnectNow();
  }
}

PostgresQuickReader::~PostgresQuickReader() = default;

int PostgresQuickReader::Ready() const {
  return static_cast<int>(
      std::count_if(links.begin(), links.end(), [](const auto& link) { return link->Ready(); }));
}

void PostgresQuickReader::Read(const TreePath& path, std::size_t maxRows, Done done) {
  Link* least = nullptr;
  for (const auto& link : links) {
    if (link->Ready() && link->Load() < maxInFlight && (!least || link->Load() < least->Load()))
      least = link.get();
  }
  if (!least || !least->Send(path.Text(), maxRows, done))
    done(Result{});
}

}  // namespace quarzel::server
