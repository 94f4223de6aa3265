/*
 * Keeps one WebSocket registered for push messages and queues topic subscriptions around its life.
 * The first AddHandlers or Subscribe call connects; once open, the socket sends a register
 * request, and the server's token answer releases the subscriptions held in `waiting`. A
 * subscription that has been sent moves to `sent`, whose front is matched with the next answer, so
 * requests and answers must keep the same order. A lost connection fails what is in `sent`, keeps
 * `waiting`, and connects again after a delay until the attempts run out.
 */
#include "platform/services/net/server_push.h"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

namespace quarzel {

// `socket` gets `this->post` because the parameter is already moved from; this needs `post`
// declared before `socket`.
ServerPush::ServerPush(NetContext& net, ServiceUrl url, PostToOwner post)
    : net(net),
      post(std::move(post)),
      socket(net, std::move(url), "/push", this->post),
      alive(std::make_shared<bool>(true)) {}

ServerPush::~ServerPush() {
  // Expires the weak handle held by a pending reconnect timer, so its posted task does not call
  // Connect on a destroyed object.
  alive.reset();
  socket.Close();
}

void ServerPush::AddHandlers(TokenHandler tokenReceived, MessageHandler messageReceived) {
  if (tokenReceived)
    tokenHandlers.push_back(std::move(tokenReceived));
  if (messageReceived)
    messageHandlers.push_back(std::move(messageReceived));
  if (!started) {
    started = true;
    Connect();
  }
}

void ServerPush::Connect() {
  connecting = true;
  socket.Connect({[this] { OnOpened(); }, [this](const std::string& text) { OnText(text); },
                  [this](const std::string& reason) { OnClosed(reason); }});
}

void ServerPush::OnOpened() {
  connecting = false;
  failedAttempts = 0;
  nlohmann::json hello{{"op", "register"}};
  if (!token.empty())
    hello["token"] = token;
  socket.Send(hello.dump());
}

void ServerPush::OnText(const std::string& text) {
  const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object() || !m.contains("op") || !m["op"].is_string())
    return;
  const std::string op = m["op"].get<std::string>();
  const auto str = [&](const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (op == "token") {
    token = str(m, "token");
    for (const auto& handler : tokenHandlers)
      handler(kSender, token);
    // Confirmed topics are renewed with an empty `done`, which is how Answered tells a renewal
    // from a caller's request.
    for (const std::string& topic : confirmed)
      SendSubscribe({topic, nullptr});
    while (!waiting.empty()) {
      PendingSubscribe next = std::move(waiting.front());
      waiting.pop_front();
      SendSubscribe(std::move(next));
    }
  } else if (op == "subscribed") {
    Answered("");
  } else if (op == "error") {
    // Even when both fields are missing the text is ": ", which is not empty, so Answered still
    // sees an error.
    Answered(str(m, "code") + ": " + str(m, "message"));
  } else if (op == "message") {
    PushMessage message;
    message.messageId = str(m, "messageId");
    message.from = str(m, "from");
    if (m.contains("notification") && m["notification"].is_object()) {
      message.title = str(m["notification"], "title");
      message.body = str(m["notification"], "body");
    }
    if (m.contains("data") && m["data"].is_object()) {
      for (const auto& [key, value] : m["data"].items()) {
        if (value.is_string())
          message.data[key] = value.get<std::string>();
      }
    }
    for (const auto& handler : messageHandlers)
      handler(kSender, message);
  }
}

void ServerPush::OnClosed(const std::string& reason) {
  connecting = false;
  lastError = reason;
  // Requests sent on the lost connection get no answer; those not yet sent wait.
  while (!sent.empty()) {
    // Popped before the call, as `done` may call Subscribe and change the queues.
    Done done = std::move(sent.front().done);
    sent.pop_front();
    if (done)
      done(CloudOutcome::Fault("push connection lost: " + reason));
  }
  // Closes one to ten in a row each lead to a retry after 3000 ms; the eleventh gives up. OnOpened
  // sets the count back to zero.
  if (++failedAttempts > kMaxReconnectAttempts) {
    // Set before FailAll so that a callback that subscribes again fails at once instead of joining
    // the queue being drained.
    gaveUp = true;
    std::cerr << "push: giving up after " << kMaxReconnectAttempts
              << " failed connection attempts: " << reason << "\n";
    FailAll("push service unreachable: " + reason);
    return;
  }
  // The wait's handler owns the timer, since destroying it would cancel the wait. It carries its
  // own copy of `post` because `this` may be gone by then.
  auto timer = std::make_shared<boost::asio::steady_timer>(net.Io(), kReconnectDelay);
  timer->async_wait(
      [timer, post = post, weak = std::weak_ptr<bool>(alive), this](boost::system::error_code ec) {
        if (ec)
          return;
        post([weak, this] {
          if (weak.lock())
            Connect();
        });
      });
}

void ServerPush::Subscribe(const std::string& topic, Done done) {
  if (!started) {
    started = true;
    Connect();
  }
  if (gaveUp) {
    done(CloudOutcome::Fault("push service unreachable: " + lastError));
    return;
  }
  PendingSubscribe pending{topic, std::move(done)};
  if (Registered())
    SendSubscribe(std::move(pending));
  else
    waiting.push_back(std::move(pending));
}

void ServerPush::SendSubscribe(PendingSubscribe pending) {
  socket.Send(nlohmann::json{{"op", "subscribe"}, {"topic", pending.topic}}.dump());
  sent.push_back(std::move(pending));
}

void ServerPush::Answered(const std::string& error) {
  if (sent.empty())
    return;
  PendingSubscribe answered = std::move(sent.front());
  sent.pop_front();
  const auto known = std::find(confirmed.begin(), confirmed.end(), answered.topic);
  // A topic already confirmed is not added twice. The push_back may invalidate `known`, which is
  // used again only when there is an error and so nothing was added.
  if (error.empty() && known == confirmed.end())
    confirmed.push_back(answered.topic);
  if (!answered.done) {
    // A renewal the server refused (its topic limit, say): the topic is no longer held.
    if (!error.empty() && known != confirmed.end()) {
      std::cerr << "push: could not renew the subscription to " << answered.topic << ": " << error
                << "\n";
      confirmed.erase(known);
    }
    return;
  }
  answered.done(error.empty() ? CloudOutcome{} : CloudOutcome::Fault(error));
}

void ServerPush::FailAll(const std::string& why) {
  while (!waiting.empty()) {
    Done done = std::move(waiting.front().done);
    waiting.pop_front();
    if (done)
      done(CloudOutcome::Fault(why));
  }
}

}  // namespace quarzel
