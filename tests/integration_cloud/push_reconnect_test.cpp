// The push client against a real quarzel-server that is killed and started again on the
// same port: the server forgets a connection's topics when it ends, so the device must
// subscribe again by itself once it is registered anew.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/engine/main_thread_queue.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_push.h"
#include "tests/server/support/child_server.h"

namespace quarzel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using server::testing::ChildServer;

constexpr const char* kAdmin = "push-reconnect-admin-credential-0123456789";

class PushReconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "quarzel-push-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    server = std::make_unique<ChildServer>(std::vector<std::string>{"--data", dataDir}, kAdmin);
    ASSERT_TRUE(server->Started());
    url.secure = false;
    url.host = "127.0.0.1";
    url.port = server->Port();
    push = std::make_unique<ServerPush>(net, url, post);
    push->AddHandlers(nullptr,
                      [this](const std::string&, const PushMessage& m) { received.push_back(m); });
  }

  void TearDown() override {
    push.reset();
    server.reset();
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  // Runs the completions the network thread posts until `done` holds; real time, since
  // every wait here is on the server.
  bool Until(const std::function<bool()>& done,
             std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until)
        return false;
      queue.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::optional<CloudOutcome> Subscribe(const std::string& topic) {
    std::optional<CloudOutcome> outcome;
    push->Subscribe(topic, [&](CloudOutcome o) { outcome = std::move(o); });
    EXPECT_TRUE(Until([&] { return outcome.has_value(); }));
    return outcome;
  }

  // How many devices the server delivered a message on `topic` to.
  int Send(const std::string& topic, const std::string& body) {
    HttpClient client(net, url, post);
    HttpRequest request;
    request.method = "POST";
    request.target = "/push/send";
    request.contentType = "application/json";
    request.body =
        json{{"topic", topic}, {"notification", {{"title", "t"}, {"body", body}}}}.dump();
    request.headers.emplace_back("Authorization", std::string("Bearer ") + kAdmin);
    std::optional<HttpResponse> response;
    client.Send(request, [&](HttpResponse r) { response = std::move(r); });
    if (!Until([&] { return response.has_value(); }) || !response->Ok())
      return -1;
    return json::parse(response->body, nullptr, false).value("delivered", -1);
  }

  // Sends until the server reaches the device (it reconnects after a delay) and the
  // message arrives.
  bool Reaches(const std::string& topic, const std::string& body) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (Send(topic, body) == 1)
        return Until([&] { return !received.empty() && received.back().body == body; });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  void Restart() {
    const std::uint16_t port = server->Port();
    server->Signal(SIGKILL);
    server.reset();
    server = std::make_unique<ChildServer>(std::vector<std::string>{"--data", dataDir}, kAdmin, "",
                                           port);
    ASSERT_TRUE(server->Started()) << "the server did not start again on port " << port;
  }

  // The queue outlives the network thread: a session closing as the fixture ends still
  // posts its last report into it.
  MainThreadQueue queue;
  PostToOwner post = [this](std::function<void()> f) { queue.Post(std::move(f)); };
  NetContext net;
  std::string dataDir;
  std::unique_ptr<ChildServer> server;
  ServiceUrl url;
  std::unique_ptr<ServerPush> push;
  std::vector<PushMessage> received;
};

TEST_F(PushReconnect, ConfirmedTopicsAreSubscribedAgainAfterTheServerRestarts) {
  const auto subscribed = Subscribe("/topics/NewRoom");
  ASSERT_TRUE(subscribed && subscribed->Succeeded()) << (subscribed ? subscribed->error : "");
  ASSERT_TRUE(Reaches("/topics/NewRoom", "before"));

  Restart();
  EXPECT_TRUE(Reaches("/topics/NewRoom", "after the restart"));

  Restart();
  EXPECT_TRUE(Reaches("/topics/NewRoom", "after the second restart"));
  EXPECT_EQ(push->Topics(), std::vector<std::string>{"/topics/NewRoom"});
}

TEST_F(PushReconnect, ASubscriptionAskedWhileTheServerIsDownJoinsTheRenewedOnes) {
  ASSERT_TRUE(Subscribe("/topics/NewRoom")->Succeeded());
  const std::uint16_t port = server->Port();
  server->Signal(SIGKILL);
  ASSERT_TRUE(Until([&] { return !push->Registered(); }));

  std::optional<CloudOutcome> later;
  push->Subscribe("/topics/Results", [&](CloudOutcome o) { later = std::move(o); });
  server =
      std::make_unique<ChildServer>(std::vector<std::string>{"--data", dataDir}, kAdmin, "", port);
  ASSERT_TRUE(server->Started());
  ASSERT_TRUE(Until([&] { return later.has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(later->Succeeded()) << later->error;
  EXPECT_TRUE(Reaches("/topics/NewRoom", "renewed"));
  EXPECT_TRUE(Reaches("/topics/Results", "new"));
  EXPECT_EQ(push->Topics(), (std::vector<std::string>{"/topics/NewRoom", "/topics/Results"}));
}

}  // namespace
}  // namespace quarzel::testing
