/*
 * Plays both ends of push messaging. A successful Send passes its message to FakePush::Deliver,
 * which calls the message handlers only for a subscribed topic. Subscriptions and sends take
 * effect when their completions run, while GiveToken and Deliver act at once.
 */
#include "platform/services/fake/fake_push.h"

namespace quarzel {

void FakePush::AddHandlers(TokenHandler tokenReceived, MessageHandler messageReceived) {
  if (tokenReceived)
    tokenHandlers.push_back(std::move(tokenReceived));
  if (messageReceived)
    messageHandlers.push_back(std::move(messageReceived));
}

void FakePush::Subscribe(const std::string& topic, Done done) {
  const bool fail = control.Record({"push", "Subscribe", topic, ""});
  control.Complete([this, topic, fail, done = std::move(done)] {
    if (fail) {
      done(CloudOutcome::Fault("injected failure"));
      return;
    }
    topics.insert(topic);
    done({});
  });
}

void FakePush::GiveToken(const std::string& token) {
  for (const auto& handler : tokenHandlers)
    handler("fake-push", token);
}

void FakePush::Deliver(const PushMessage& message) {
  // A message for another topic is dropped silently; the Send behind it still succeeds.
  if (topics.count(message.from) == 0)
    return;
  for (const auto& handler : messageHandlers)
    handler("fake-push", message);
}

void FakeServerMessaging::Send(const TopicMessage& message, Done done) {
  const bool fail = control.Record({"send", "Send", message.topic, message.title});
  control.Complete([this, message, fail, done = std::move(done)] {
    SendResult result;
    if (fail) {
      result.outcome = CloudOutcome::Fault("injected failure");
    } else {
      sent.push_back(message);
      // Only successful sends use a number, starting at "m1". The handlers see the message before
      // the sender's `done` runs.
      result.messageId = "m" + std::to_string(++nextId);
      push.Deliver({result.messageId, message.topic, message.title, message.body, message.data});
    }
    done(std::move(result));
  });
}

}  // namespace quarzel
