/*
 * Covers the path from configuration to a finished HTTP exchange: parsing service addresses,
 * loading cloud settings from file and environment, and sending requests to small loopback peers.
 * Each peer runs on its own thread, serves one connection and plays a scripted part, well-behaved
 * or not. Completions are posted to a main-thread queue, so nothing arrives until the test drains
 * it. The waiting loops therefore alternate draining and short sleeps until an answer or a
 * deadline.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/engine/main_thread_queue.h"
#include "platform/services/net/cloud_settings.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/service_url.h"

namespace quarzel {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TEST(ServiceUrl, AcceptsHttpsAnywhereAndHttpOnlyOnLoopback) {
  struct Case {
    const char* text;
    bool ok;
    bool secure;
    const char* host;
    int port;
    const char* base;
  };
  // A missing port becomes 443 or 80 by scheme, a trailing slash is dropped from the base path,
  // and brackets around an IPv6 host are removed. So port 8443 with "/api/" gives 8443 and "/api".
  // Ports 0 and 70000 lie outside 1 to 65535. Refused rows carry placeholder values that are not
  // compared.
  const Case cases[] = {
      {"https://cloud.example.com", true, true, "cloud.example.com", 443, ""},
      {"https://cloud.example.com:8443/api/", true, true, "cloud.example.com", 8443, "/api"},
      {"http://127.0.0.1:8787", true, false, "127.0.0.1", 8787, ""},
      {"http://localhost/files", true, false, "localhost", 80, "/files"},
      {"http://[::1]:9000", true, false, "::1", 9000, ""},
      {"http://cloud.example.com", false, false, "", 0, ""},
      {"http://10.0.0.5:8787", false, false, "", 0, ""},
      {"ftp://127.0.0.1", false, false, "", 0, ""},
      {"127.0.0.1:8787", false, false, "", 0, ""},
      {"https://user:pw@cloud.example.com", false, false, "", 0, ""},
      {"https://cloud.example.com:0", false, false, "", 0, ""},
      {"https://cloud.example.com:70000", false, false, "", 0, ""},
      {"https://cloud.example.com:", false, false, "", 0, ""},
      {"https://bad host", false, false, "", 0, ""},
      {"https://cloud.example.com/a?b=c", false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    const ServiceUrlParse parsed = ParseServiceUrl(c.text);
    // A mismatch must stop the test here, since the checks below dereference the parsed address.
    ASSERT_EQ(parsed.url.has_value(), c.ok) << c.text << ": " << parsed.error;
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(parsed.url->secure, c.secure) << c.text;
    EXPECT_EQ(parsed.url->host, c.host) << c.text;
    EXPECT_EQ(parsed.url->port, c.port) << c.text;
    EXPECT_EQ(parsed.url->basePath, c.base) << c.text;
  }
  // The slash is encoded too, so a name containing one stays a single path segment. The last
  // letter becomes two escapes because it takes two bytes in UTF-8.
  EXPECT_EQ(EncodePathSegment("a b/ü"), "a%20b%2F%C3%BC");
}

class CloudSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path Write(const std::string& name, const std::string& text, int mode) {
    auto path = dir / name;
    std::ofstream(path) << text;
    // Opening an existing file keeps its old permissions, so the mode is set on every write. The
    // refusal test relies on this when it rewrites one file with different modes.
    chmod(path.c_str(), static_cast<mode_t>(mode));
    return path;
  }
  EnvironmentLookup Env() {
    // Stands in for the process environment, so variables set on the build machine cannot affect
    // the results. The lookup reads the fixture's map at call time and must not outlive the
    // fixture.
    return [this](const char* name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end())
        return std::nullopt;
      return it->second;
    };
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quarzel-cloud-settings-" + std::to_string(getpid()));
  std::map<std::string, std::string> env;
};

TEST_F(CloudSettingsTest, FileThenEnvironmentAndNoBuiltInSecret) {
  // A settings file that does not exist is no error; the built-in defaults apply, without any
  // admin credential.
  const CloudSettingsLoad defaults = LoadCloudSettings(dir / "missing.json", Env());
  EXPECT_TRUE(defaults.error.empty());
  EXPECT_EQ(defaults.settings.serverUrl, kDefaultServerUrl);
  EXPECT_EQ(defaults.settings.Bucket(), std::string(kDefaultServerUrl) + "/files");
  EXPECT_TRUE(defaults.settings.adminCredential.empty());

  // The trailing newline, which editors often leave, must not become part of the credential.
  const auto secret = Write("admin", "0123456789abcdef0123\n", 0600);
  const auto file = Write("deploy.json",
                          R"({"cloud": {"serverUrl": "https://cloud.example.com/", )"
                          R"("adminCredentialFile": ")" +
                              secret.string() + R"(", "requestTimeoutMs": 5000}})",
                          0644);
  CloudSettingsLoad load = LoadCloudSettings(file, Env());
  EXPECT_TRUE(load.error.empty()) << load.error;
  // The file gives the address with a trailing slash, which is dropped on loading.
  EXPECT_EQ(load.settings.serverUrl, "https://cloud.example.com");
  EXPECT_EQ(load.settings.adminCredential, "0123456789abcdef0123");
  EXPECT_EQ(load.settings.requestTimeout, std::chrono::milliseconds(5000));

  // The file still holds both values, so the checks below show that the environment wins over it.
  env[kServerUrlVariable] = "http://127.0.0.1:9999";
  env[kAdminCredentialVariable] = "from-the-environment-1234";
  load = LoadCloudSettings(file, Env());
  EXPECT_EQ(load.settings.serverUrl, "http://127.0.0.1:9999");
  EXPECT_EQ(load.settings.adminCredential, "from-the-environment-1234");
}

TEST_F(CloudSettingsTest, RefusesSecretsInTheOpen) {
  struct Case {
    const char* name;
    std::string fileText;
    int secretMode;
  };
  // Only the path is needed at this point, because one row embeds it in its settings text; the
  // loop writes the file itself.
  const auto secret = dir / "admin";
  // Each row has a single fault. The timeout of 5 ms is refused, while the previous test loads
  // 5000 without complaint.
  const Case cases[] = {
      {"credential written in the settings file",
       R"({"cloud": {"adminCredential": "0123456789abcdef0123"}})", 0600},
      {"credential file others may read",
       R"({"cloud": {"adminCredentialFile": ")" + secret.string() + R"("}})", 0644},
      {"not JSON", "{cloud", 0600},
      {"timeout out of range", R"({"cloud": {"requestTimeoutMs": 5}})", 0600},
  };
  for (const Case& c : cases) {
    Write("admin", "0123456789abcdef0123", c.secretMode);
    const auto file = Write("deploy.json", c.fileText, 0644);
    const CloudSettingsLoad load = LoadCloudSettings(file, Env());
    EXPECT_FALSE(load.error.empty()) << c.name;
    // The message has to explain the refusal without repeating the credential.
    EXPECT_EQ(load.error.find("0123456789abcdef0123"), std::string::npos) << c.name;
  }
}

// A loopback peer that accepts one connection, reads the request head and does `act`.
class Peer {
 public:
  // The script runs on the peer's thread, and the connection closes when it returns, so a script
  // that wants the client to keep waiting must block.
  explicit Peer(std::function<void(tcp::socket&)> act, bool readHead = true)
      : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port = acceptor.local_endpoint().port();
    thread = std::thread([this, act = std::move(act), readHead] {
      boost::system::error_code ec;
      tcp::socket socket(io);
      acceptor.accept(socket, ec);
      if (ec)
        return;
      asio::streambuf head;
      // A TLS client opens with a handshake record, not an HTTP head. Waiting for a blank line
      // would then leave both sides waiting for each other.
      if (readHead)
        asio::read_until(socket, head, "\r\n\r\n", ec);
      act(socket);
    });
  }
  ~Peer() {
    boost::system::error_code ec;
    acceptor.close(ec);
    // The thread works on this object's members, so the destructor waits for it. A script that
    // never returned would hang the test here.
    if (thread.joinable())
      thread.join();
  }
  std::uint16_t port = 0;

 private:
  asio::io_context io;
  tcp::acceptor acceptor;
  std::thread thread;
};

class TransportTest : public ::testing::Test {
 protected:
  // Sends one request and blocks until its completion has run. It returns a value, so it can only
  // use EXPECT checks; the ASSERT forms need a void function.
  HttpResponse Exchange(const std::string& url, HttpRequest request) {
    const ServiceUrlParse parsed = ParseServiceUrl(url);
    EXPECT_TRUE(parsed.url) << parsed.error;
    HttpClient client(net, *parsed.url,
                      [this](std::function<void()> f) { queue.Post(std::move(f)); });
    std::optional<HttpResponse> response;
    // Starts as the id of no thread, so the comparison below also fails if the completion never
    // ran.
    std::thread::id ranOn;
    client.Send(std::move(request), [&](HttpResponse r) {
      response = std::move(r);
      ranOn = std::this_thread::get_id();
    });
    // An upper bound against hanging, far above the 500 ms timeout that the failure cases set.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!response && std::chrono::steady_clock::now() < until) {
      queue.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(response);
    EXPECT_EQ(ranOn, std::this_thread::get_id());  // delivered through post, on this thread
    // Without an answer the caller gets a default response, and the check above has already marked
    // the test as failed.
    return response.value_or(HttpResponse{});
  }
  std::string Loopback(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

  // The queue outlives the network thread, which may still post into it as the test ends.
  MainThreadQueue queue;
  NetContext net;
};

TEST_F(TransportTest, DeliversTheAnswer) {
  Peer peer([](tcp::socket& s) {
    // Content-Length matches the 11 bytes of the JSON body. The status is 201 to show that Ok()
    // accepts success codes other than 200.
    asio::write(
        s, asio::buffer(std::string("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                    "Content-Length: 11\r\n\r\n{\"ok\":true}")));
  });
  HttpRequest request;
  request.method = "POST";
  request.target = "/x";
  request.body = "{}";
  const HttpResponse r = Exchange(Loopback(peer.port), request);
  EXPECT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "{\"ok\":true}");
  EXPECT_EQ(r.contentType, "application/json");
}

TEST_F(TransportTest, HostilePeersEndInAClearFailure) {
  struct Case {
    const char* name;
    std::function<void(tcp::socket&)> act;
    bool secure;
    HttpFailure expected;
  };
  const Case cases[] = {
      {"never answers",
       [](tcp::socket& s) {
         char c;
         boost::system::error_code ec;
         // Returning at once would close the connection, and the client would see that instead of
         // a timeout. The read ends when the client disconnects, which also lets the peer's thread
         // finish.
         s.read_some(asio::buffer(&c, 1), ec);  // until the client gives up
       },
       false, HttpFailure::Timeout},
      {"answer over the size bound",
       [](tcp::socket& s) {
         // The client may hang up partway through the 100,000 bytes. The error code keeps that
         // from throwing, and an exception leaving a thread would end the whole process.
         boost::system::error_code ec;
         asio::write(s,
                     asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n") +
                                  std::string(100000, 'x')),
                     ec);
       },
       false, HttpFailure::TooLarge},
      {"not HTTP",
       [](tcp::socket& s) { asio::write(s, asio::buffer(std::string("hello\r\n\r\n"))); }, false,
       HttpFailure::Protocol},
      {"https to a peer without TLS",
       [](tcp::socket& s) { asio::write(s, asio::buffer(std::string("HTTP/1.1 200 OK\r\n\r\n"))); },
       true, HttpFailure::Tls},
  };
  for (const Case& c : cases) {
    // Only the TLS row skips reading a head; its peer sends plain HTTP where the client expects a
    // handshake.
    Peer peer(c.act, !c.secure);
    HttpRequest request;
    request.timeout = std::chrono::milliseconds(500);
    // The oversized answer is 100 times this bound, while the other rows stay far below it and
    // must fail for their own reasons.
    request.maxResponseBytes = 1000;
    const std::string url =
        (c.secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(peer.port);
    const HttpResponse r = Exchange(url, request);
    EXPECT_EQ(r.failure, c.expected)
        << c.name << ": " << r.error << " status " << r.status << " body " << r.body.size();
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
}

TEST_F(TransportTest, PlainHttpToAnotherMachineIsRefusedWithoutConnecting) {
  // Built by hand because ParseServiceUrl already refuses plain HTTP to such a host. That way the
  // client's own check is the one under test.
  ServiceUrl remote;
  remote.secure = false;
  remote.host = "192.0.2.10";
  remote.port = 80;
  HttpClient client(net, remote, [this](std::function<void()> f) { queue.Post(std::move(f)); });
  std::optional<HttpResponse> response;
  client.Send(HttpRequest{}, [&](HttpResponse r) { response = std::move(r); });
  // Waits for about one second at least, 500 rounds of 2 ms, and stops early once the response is
  // in.
  for (int i = 0; i < 500 && !response; ++i) {
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(response);
  // The specific failure kind tells a refusal by rule apart from a connection that was tried and
  // failed.
  EXPECT_EQ(response->failure, HttpFailure::InsecureRefused);
}

TEST_F(TransportTest, NoCompletionAfterTheClientIsGone) {
  Peer peer([](tcp::socket& s) {
    // The delay keeps the request pending while the client is destroyed. The client may be gone by
    // the time of the write, so its error is ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    boost::system::error_code ec;
    asio::write(s, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")), ec);
  });
  // Declared outside the block so that the flag outlives the client and a late completion would
  // still have a valid target.
  bool called = false;
  {
    HttpClient client(net, *ParseServiceUrl(Loopback(peer.port)).url,
                      [this](std::function<void()> f) { queue.Post(std::move(f)); });
    // The block ends right after sending, which destroys the client with its request unanswered.
    client.Send(HttpRequest{}, [&](const HttpResponse&) { called = true; });
  }
  // Runs well past the peer's 100 ms delay and keeps draining. Without the draining, a wrongly
  // posted completion would sit in the queue unseen and the test would pass for no reason.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < until) {
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quarzel
