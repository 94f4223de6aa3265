#include "server/storage/postgres/quick_reader.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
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

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty())
    return items;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    items.push_back(
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos)
      return items;
    from = comma + 1;
  }
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (&item != &items.front())
      text += ',';
    text += item;
  }
  return text;
}

// The hosts of a connection URL, with what a connection needs to reach each one without a
// name lookup of libpq's own (which would wait on the loop's thread).
struct Hosts {
  struct Host {
    std::string name;
    std::string port;     // empty: the URL's single port or libpq's default
    bool lookUp = false;  // a name, not an address or a socket folder
  };
  std::vector<Host> hosts;
  bool portPerHost = false;

  // Nothing to look up when the URL gives its addresses itself or names none.
  static Hosts Of(const std::string& url) {
    Hosts result;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
      PQfreemem(error);
      return result;  // libpq reports it when it connects
    }
    std::string host;
    std::string port;
    std::string hostaddr;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
      const std::string value = o->val ? o->val : "";
      if (std::string_view(o->keyword) == "host")
        host = value;
      else if (std::string_view(o->keyword) == "port")
        port = value;
      else if (std::string_view(o->keyword) == "hostaddr")
        hostaddr = value;
    }
    PQconninfoFree(options);
    if (!hostaddr.empty())
      return result;
    const std::vector<std::string> ports = SplitList(port);
    const std::vector<std::string> names = SplitList(host);
    result.portPerHost = ports.size() > 1;
    bool any = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      Host h;
      h.name = names[i];
      if (result.portPerHost && i < ports.size())
        h.port = ports[i];
      boost::system::error_code ec;
      asio::ip::make_address(h.name, ec);
      h.lookUp = !h.name.empty() && h.name[0] != '/' && h.name[0] != '@' && ec;
      any = any || h.lookUp;
      result.hosts.push_back(std::move(h));
    }
    if (!any)
      result.hosts.clear();
    return result;
  }
};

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

  Link(asio::io_context& loop, std::string url)
      : url(std::move(url)),
        hosts(Hosts::Of(this->url)),
        socket(loop),
        retry(loop),
        resolver(loop) {}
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

  // On the loop: the connection is made without waiting for it, the hosts' names looked up
  // off the loop first (Asio's resolver runs the lookup on a thread of its own).
  void Connect() {
    connecting = true;
    if (hosts.hosts.empty()) {
      StartConnect({});
      return;
    }
    LookUp(0, {});
  }

  // Each address of a host becomes a host of its own in the lists libpq tries in order, as
  // it would have tried each address it looked up; `host` stays the name (TLS checks it).
  struct Addressed {
    std::vector<std::string> names;
    std::vector<std::string> addresses;
    std::vector<std::string> ports;
  };

  void LookUp(std::size_t index, Addressed found) {
    if (index == hosts.hosts.size()) {
      StartConnect(found);
      return;
    }
    const Hosts::Host& host = hosts.hosts[index];
    if (!host.lookUp) {
      found.names.push_back(host.name);
      found.addresses.emplace_back();
      found.ports.push_back(host.port);
      LookUp(index + 1, std::move(found));
      return;
    }
    resolver.async_resolve(
        host.name, "", asio::ip::resolver_base::address_configured,
        [this, index, found = std::move(found), at = generation](
            const boost::system::error_code& ec,
            const asio::ip::tcp::resolver::results_type& results) mutable {
          if (ec == asio::error::operation_aborted || at != generation)
            return;
          const Hosts::Host& host = hosts.hosts[index];
          if (ec || results.empty()) {
            Lost("could not translate host name \"" + host.name +
                 "\" to address: " + (ec ? ec.message() : "no address"));
            return;
          }
          for (const auto& entry : results) {
            const std::string address = entry.endpoint().address().to_string();
            bool seen = false;
            for (std::size_t i = 0; i < found.addresses.size(); ++i)
              seen = seen || (found.names[i] == host.name && found.addresses[i] == address);
            if (seen)
              continue;
            found.names.push_back(host.name);
            found.addresses.push_back(address);
            found.ports.push_back(host.port);
          }
          LookUp(index + 1, std::move(found));
        });
  }

  void StartConnect(const Addressed& found) {
    const std::string names = JoinList(found.names);
    const std::string addresses = JoinList(found.addresses);
    const std::string ports = JoinList(found.ports);
    std::vector<const char*> keys = {"dbname", "application_name"};
    std::vector<const char*> values = {url.c_str(), applicationName};
    if (!found.names.empty()) {
      keys.insert(keys.end(), {"host", "hostaddr"});
      values.insert(values.end(), {names.c_str(), addresses.c_str()});
      if (hosts.portPerHost) {
        keys.push_back("port");
        values.push_back(ports.c_str());
      }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD) {
      Lost(conn ? PQerrorMessage(conn) : "out of memory");
      return;
    }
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
    lastError = why;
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
    resolver.cancel();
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
  const Hosts hosts;
  PGconn* conn = nullptr;
  asio::posix::stream_descriptor socket;
  asio::steady_timer retry;
  asio::ip::tcp::resolver resolver;
  std::string lastError;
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

std::string PostgresQuickReader::LastError() const {
  for (const auto& link : links) {
    if (!link->lastError.empty())
      return link->lastError;
  }
  return "";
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
