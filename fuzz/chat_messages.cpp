// The chat service's message handling, driven by three fake connections of two signed-up
// players ("ann" on connections 0 and 2, "bob" on 1). Each input line is one event:
//
//   0<text>   connection 0 (or 1, 2) sends the frame <text>; "$ANN", "$BOB" and "$ADMIN"
//             in it stand for ann's and bob's session tokens and the admin credential
//   x0        connection 0 drops; a new one takes its place
//
// Each frame is answered before the next is sent (the sign-in check runs on the service's
// own threads). What the service sends is read as a client would read it, and after every
// frame the rules the service keeps are checked on what the clients were told: every
// message is a JSON object with a string "op"; a connection follows at most 8 channels and
// gets a channel's messages only while it follows it; a message carries 1 to 500
// characters, none a control or direction character, under the sender's stored name; a
// private message reaches only connections of the named player (in any letter case), and
// the sender's copy counts exactly those.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/frame_script.h"
#include "fuzz/memory_server.h"
#include "server/chat/chat_service.h"
#include "server/core/text_rules.h"
#include "server/http/web_socket_service.h"

namespace {

using nlohmann::json;
using quarzel::fuzz::MemoryServer;
using quarzel::fuzz::Require;
using namespace quarzel::server;

// Sends may come from the service's sign-in threads.
class FakePeer : public WebSocketPeer {
 public:
  void Send(std::string text) override {
    std::lock_guard lock(mutex);
    Require(!closed);  // nothing may follow the close
    inbox.push_back(std::move(text));
    changed.notify_all();
  }
  void Close() override {
    std::lock_guard lock(mutex);
    closed = true;
    changed.notify_all();
  }
  const std::string& Address() const override { return address; }
  const std::string& Account() const override { return account; }
  void SetFeed(std::shared_ptr<WebSocketFeed>) override {}  // chat sends no feeds
  void WakeFeed() override {}

  // Waits until more than `count` messages arrived or the connection closed, and when the
  // answer is a refusal that ends the connection, until it is closed as well (the sign-in
  // thread closes it just after the refusal).
  void AwaitBeyond(std::size_t count) {
    std::unique_lock lock(mutex);
    const auto wait = [&](auto done) {
      Require(changed.wait_for(lock, std::chrono::seconds(5), done));  // nobody answers
    };
    wait([&] { return inbox.size() > count || closed; });
    if (closed || inbox.size() <= count)
      return;
    const json last = json::parse(inbox.back(), nullptr, false);
    static const std::set<std::string> ending = {"Unauthorized", "NoUserName", "Unavailable",
                                                 "TooManyConnections"};
    if (last.is_object() && last.value("op", "") == "error" && last.contains("code") &&
        last["code"].is_string() && ending.count(last["code"].get<std::string>()))
      wait([&] { return closed; });
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(mutex);
    return inbox;
  }
  bool Closed() {
    std::lock_guard lock(mutex);
    return closed;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return inbox.size();
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> inbox;
  bool closed = false;
  std::string address = "192.0.2.8";
  std::string account;
};

MemoryServer& Server() {
  static MemoryServer server({"ann", "bob"});
  return server;
}

std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// What one client has been told.
struct ClientView {
  std::shared_ptr<FakePeer> peer;
  std::size_t read = 0;
  std::string userName;  // empty until connected
  std::set<std::string> channels;
};

class Harness {
 public:
  Harness(MemoryServer& server, ChatService& service) : server(server), service(service) {
    for (std::size_t slot = 0; slot < clients.size(); ++slot)
      Open(slot);
  }
  ~Harness() {
    for (ClientView& client : clients)
      service.OnClose(client.peer);
  }

  void Drop(std::size_t slot) {
    service.OnClose(clients[slot].peer);
    Open(slot);
  }

  void Frame(std::size_t slot, std::string text) {
    text = server.WithTokens(std::move(text));
    FakePeer& peer = *clients[slot].peer;
    const std::size_t before = peer.Count();
    service.OnMessage(clients[slot].peer, text);
    peer.AwaitBeyond(before);
    // The sender's copy of a private message is counted against the others' connections
    // as they were when it was sent, so the others are read after the sender.
    Read(slot);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (i != slot)
        Read(i);
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].peer->Closed())
        Drop(i);
    }
  }

 private:
  void Open(std::size_t slot) {
    clients[slot] = ClientView();
    clients[slot].peer = std::make_shared<FakePeer>();
    service.OnOpen(clients[slot].peer, "");
  }

  // Connected connections of `userName`, in any letter case, other than `except`.
  int ConnectionsOf(const std::string& userName, std::size_t except) const {
    int count = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (i != except && !clients[i].userName.empty() &&
          TextRules::FoldCase(clients[i].userName) == TextRules::FoldCase(userName))
        ++count;
    }
    return count;
  }

  static void RequireChatText(const std::string& text) {
    const std::size_t length = CodePoints(text);
    Require(length >= 1 && length <= ChatService::maxMessageChars);
    Require(!TextRules::FindDisallowed(text));
  }

  void Read(std::size_t slot) {
    ClientView& c = clients[slot];
    const std::vector<std::string> inbox = c.peer->Messages();
    for (; c.read < inbox.size(); ++c.read) {
      const json message = json::parse(inbox[c.read], nullptr, false);
      Require(message.is_object() && message.contains("op") && message.at("op").is_string());
      const std::string op = message.at("op");
      if (op == "error") {
        Require(message.at("code").is_string() && message.at("message").is_string());
        continue;
      }
      if (op == "disconnected")
        continue;
      if (op == "connected") {
        Require(c.userName.empty());
        c.userName = message.at("userName");
        // Connections 0 and 2 hold ann's token or none that works; 1 holds bob's.
        Require(c.userName == "ann" || c.userName == "bob");
        continue;
      }
      Require(!c.userName.empty());  // nothing else before "connected"
      if (op == "subscribed") {
        c.channels.insert(message.at("channel").get<std::string>());
        Require(c.channels.size() <= ChatService::maxChannelsPerConnection);
      } else if (op == "unsubscribed") {
        c.channels.erase(message.at("channel").get<std::string>());
      } else if (op == "channelMessages") {
        Require(c.channels.count(message.at("channel").get<std::string>()) == 1);
        const json& senders = message.at("senders");
        const json& texts = message.at("messages");
        Require(senders.size() == 1 && texts.size() == 1);
        const std::string sender = senders[0];
        Require(sender == "ann" || sender == "bob");
        RequireChatText(texts[0]);
      } else if (op == "privateMessage") {
        const std::string sender = message.at("sender");
        const std::string channel = message.at("channel");
        Require(channel.rfind(sender + ":", 0) == 0);
        const std::string to = channel.substr(sender.size() + 1);
        RequireChatText(message.at("message"));
        if (message.contains("delivered")) {
          Require(sender == c.userName);
          Require(message.at("delivered") == ConnectionsOf(to, slot));
        } else {
          Require(TextRules::FoldCase(to) == TextRules::FoldCase(c.userName));
          Require(sender == "ann" || sender == "bob");
        }
      } else {
        Require(false);  // an op the protocol does not have
      }
    }
  }

  MemoryServer& server;
  ChatService& service;
  std::vector<ClientView> clients = std::vector<ClientView>(3);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A service of its own for every input: the buckets of accounts and addresses outlive
  // connections, so with one service for all, an input's requests would limit the next
  // input's and no input would replay alone as it ran.
  ChatService service(*Server().auth, *Server().store, Server().metrics);
  Harness harness(Server(), service);
  quarzel::fuzz::PlayFrameScript(harness, data, size, 3);
  return 0;
}
