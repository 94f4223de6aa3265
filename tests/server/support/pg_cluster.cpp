/*
 * Builds a throwaway PostgreSQL cluster once per process and hands out databases in it. The
 * constructor finds the binaries, makes a folder, picks a port and runs initdb and pg_ctl; the
 * first step to fail leaves its reason in `error` and returns with `running` still false. Cleanup
 * belongs to a watchdog shell that waits on its stdin. Stop() closes that stdin and waits for the
 * shell to finish.
 */
#include "tests/server/support/pg_cluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quarzel::server::testing {
namespace {

namespace fs = std::filesystem;

// Returns the bin folder of the highest installed version, or "" when there is none. A missing
// parent folder only sets `ec` and makes the loop empty instead of throwing.
std::string FindBinDir() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(entry.path() / "bin" / "initdb") &&
        fs::exists(entry.path() / "bin" / "pg_ctl")) {
      found.push_back(entry.path() / "bin");
    }
  }
  if (found.empty())
    return "";
  // Versions compare as numbers: as text, "9" would sort after "16". The folder names must start
  // with a digit, or std::stoi throws.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) <
           std::stoi(b.parent_path().filename().string());
  });
  return found.back().string();
}

// Binds to port 0 so that the kernel picks a free port, then asks which one it was. The socket is
// closed before returning, so the number is not reserved; 0 means failure.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  const bool found = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  close(fd);
  return found ? ntohs(addr.sin_port) : 0;
}

}  // namespace

PgCluster& PgCluster::Instance() {
  static PgCluster cluster;
  return cluster;
}

bool PgCluster::Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

PgCluster::PgCluster() {
  binDir = FindBinDir();
  if (binDir.empty()) {
    error =
        "PostgreSQL server binaries (initdb, pg_ctl) not found under /usr/lib/postgresql/*/bin; "
        "install the postgresql package (scripts/install-deps.sh)";
    return;
  }
  // mkdtemp overwrites the six X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/quarzel-pg-XXXXXX";
  if (!mkdtemp(pattern)) {
    error = "cannot create a temporary folder for PostgreSQL";
    return;
  }
  root = pattern;
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw) {
      error = "running as root but there is no `postgres` system user for initdb";
      return;
    }
    // mkdtemp gives the folder to root with mode 0700; without the change of owner, initdb running
    // as postgres could not write there.
    if (chown(root.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error = "cannot hand " + root + " to the postgres user";
      return;
    }
    asUser = "runuser -u postgres -- ";
  }
  // Started before initdb so that the folder is removed even if the test program dies during the
  // steps below.
  StartWatchdog();
  port = FreePort();
  if (port == 0) {
    error = "no free loopback port for the PostgreSQL cluster";
    return;
  }
  // Trust authentication lets the URLs from CreateDatabase work without a password. Skipping the
  // sync saves time, and the data need not survive a crash.
  if (!Run(asUser + binDir + "/initdb -D " + root + "/data -A trust -U postgres -E UTF8 " +
           "--locale=C --no-sync > " + root + "/initdb.log 2>&1")) {
    error = "initdb failed; see " + root + "/initdb.log";
    return;
  }
  // With -w, pg_ctl returns only once the server is up or has failed. The -k folder and the port
  // together name the Unix socket that clients use.
  if (!Run(asUser + binDir + "/pg_ctl -D " + root + "/data -l " + root + "/server.log -w " +
           "-o \"-p " + std::to_string(port) + " -k " + root +
           " -c listen_addresses='127.0.0.1' -c max_connections=200\" start > " + root +
           "/pg_ctl.log 2>&1")) {
    error = "pg_ctl start failed; see " + root + "/server.log";
    return;
  }
  running = true;
  std::atexit([] { PgCluster::Instance().Stop(); });
}

void PgCluster::StartWatchdog() {
  // It waits for end-of-file on its stdin, whose other end only this process holds: that
  // comes from Stop() or from the kernel when this process is gone.
  ChildProcess::Options options;
  // The commands are joined by semicolons, so the folder is deleted even when pg_ctl fails, for
  // example because the cluster was not started yet. Fast mode disconnects open clients instead of
  // waiting for them.
  options.args = {"/bin/sh", "-c",
                  "read -r ignored; " + asUser + binDir + "/pg_ctl -D '" + root +
                      "/data' -m fast -w stop; rm -rf '" + root + "'"};
  options.pipeStdin = true;
  // The cleanup may have to run after this process is gone.
  options.outlivesParent = true;
  options.stdoutTo = ChildProcess::Stream::Null;
  options.stderrTo = ChildProcess::Stream::Null;
  watchdog = ChildProcess(options);
}

std::string PgCluster::CreateDatabase() {
  const std::string base =
      "postgresql:///%s?host=" + root + "&port=" + std::to_string(port) + "&user=postgres";
  const auto url = [&](const std::string& db) {
    std::string u = base;
    u.replace(u.find("%s"), 2, db);
    return u;
  };
  const std::string name =
      "quarzel_test_" + std::to_string(getpid()) + "_" + std::to_string(++databases);
  // CREATE DATABASE needs a session in an existing database; initdb always makes `postgres`.
  PGconn* conn = PQconnectdb(url("postgres").c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    error = std::string("cannot reach the test cluster: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return "";
  }
  PQclear(PQexec(conn, ("CREATE DATABASE " + name).c_str()));
  PQfinish(conn);
  return url(name);
}

void PgCluster::Stop() {
  if (watchdog.Started()) {
    // Cleared because the watchdog stops the cluster; the branch below would otherwise run pg_ctl
    // a second time.
    running = false;
    watchdog.CloseInput();
    watchdog.Wait();
  }
  if (running) {
    running = false;
    Run(asUser + binDir + "/pg_ctl -D " + root + "/data -m fast -w stop > /dev/null 2>&1");
  }
  if (!root.empty()) {
    std::error_code ec;
    fs::remove_all(root, ec);
    root.clear();
  }
}

PgCluster::~PgCluster() {
  Stop();
}

}  // namespace quarzel::server::testing
