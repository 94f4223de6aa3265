/*
 * Tests the chat manager, and the panel that lists its messages, with no chat service behind them.
 * Tests queue events in a Script, and the scripted client hands them to the manager when the
 * engine's steps make it call Service. What the manager asks of the client is written to the same
 * Script, which therefore holds the whole story across several clients when a reconnect replaces
 * one. The panel tests build on the same fixture and fill the message list directly.
 */
#include "backend/chat/chat_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/chat/chat_system.h"
#include "backend/chat/message_show_component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel::testing {
namespace {

// A chat client whose service the test plays: what the manager asks is recorded, what
// the test says the service did is reported from Service, as the real client does.
struct Script {
  // made counts the clients ever created and alive those not yet destroyed, so made 2 with alive 1
  // means that one was replaced.
  int made = 0;
  int alive = 0;
  std::vector<std::string> calls;
  AuthenticationValues lastAuth;
  std::string appId;
  std::string appVersion;
  // Events to report on the next Service of the newest client.
  std::deque<std::function<void(ChatClientListener&)>> pending;
  // The name UserId gives back, which may differ from the one the manager sent in lastAuth.
  std::string admittedAs;
  // Decides State and the result of both kinds of send. Changing it tells the manager nothing by
  // itself, so tests queue a matching event as well.
  bool connected = false;
};

// Keeps no state of its own: calls are written to the shared Script and events go to the listener
// the manager passed in.
class ScriptedClient : public ChatClient {
 public:
  ScriptedClient(Script& script, ChatClientListener& listener)
      : script(script), listener(listener) {
    ++script.made;
    ++script.alive;
  }
  ~ScriptedClient() override { --script.alive; }
  bool Connect(const std::string& appId, const std::string& appVersion,
               const AuthenticationValues& auth) override {
    script.appId = appId;
    script.appVersion = appVersion;
    script.lastAuth = auth;
    script.calls.push_back("connect " + auth.UserId);
    // True says only that the attempt has begun; whether the player is admitted comes later as an
    // event.
    return true;
  }
  void Service() override {
    // Each event leaves the queue before it runs, so one that queues another is safe from being
    // run twice, and the added one is handled in this same call.
    while (!script.pending.empty()) {
      auto event = std::move(script.pending.front());
      script.pending.pop_front();
      event(listener);
    }
  }
  void Disconnect() override { script.calls.push_back("disconnect"); }
  bool Subscribe(const std::vector<std::string>& channels) override {
    for (const auto& c : channels)
      script.calls.push_back("subscribe " + c);
    return true;
  }
  bool PublishMessage(const std::string& channel, const std::string& message) override {
    // Recorded even while the service is down; the false returned is then the only sign that the
    // message went nowhere.
    script.calls.push_back("publish " + channel + " " + message);
    return script.connected;
  }
  bool SendPrivateMessage(const std::string& target, const std::string& message) override {
    script.calls.push_back("private " + target + " " + message);
    return script.connected;
  }
  ChatState State() const override {
    return script.connected ? ChatState::ConnectedToFrontEnd : ChatState::ConnectingToFrontEnd;
  }
  const std::string& UserId() const override { return script.admittedAs; }

 private:
  Script& script;
  ChatClientListener& listener;
};

class ChatManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message list and the private-message flag are static members of ChatManager, so they
    // outlive a single manager. ForgetRun at both ends of a test keeps one test's run out of the
    // next.
    ChatManager::ForgetRun();
    ChatManager::Services services;
    services.makeClient = [this](ChatClientListener& listener) {
      return std::make_unique<ScriptedClient>(script, listener);
    };
    // Name and token are read through callbacks, so a test signs someone in or out just by
    // assigning storedName and token.
    services.storedUserName = [this] { return storedName; };
    services.sessionToken = [this] { return token; };
    services.appId = "quarzel";
    services.appVersion = "1.0";
    GameObject& holder = engine.CreateObject("ChatManager");
    manager = &holder.AddComponent<ChatManager>(std::move(services));
    GameObject& field = engine.CreateObject("ChatField");
    chatField = &field.AddComponent<TextInput>();
    manager->chatField = field.Handle();
    GameObject& target = engine.CreateObject("RecieverName");
    targetField = &target.AddComponent<TextInput>();
    manager->recieverNameTextField = target.Handle();
    GameObject& dot = engine.CreateObject("Notification");
    // Hidden from the start, so a later active state shows that the manager raised it.
    dot.SetActive(false);
    indicator = &dot;
    manager->Notification = dot.Handle();
    // Nobody is signed in yet, so these steps start the manager without making a client.
    harness.Step(2);
  }
  void TearDown() override { ChatManager::ForgetRun(); }

  // Signs in, lets the manager connect and the service admit it as `name`.
  void Connected(const std::string& name) {
    storedName = name;
    token = "token-of-" + name;
    harness.Step(3);
    // The steps above come first so that a client exists to receive the events. connected is set
    // before they are delivered, so State already agrees when the manager hears of the connection.
    script.admittedAs = name;
    script.connected = true;
    script.pending.push_back([](ChatClientListener& l) {
      l.OnChatStateChange(ChatState::ConnectedToFrontEnd);
      l.OnConnected();
    });
    harness.Step(2);
  }

  // Delivers one event through the client's Service during a single step. It needs a living
  // client; without one the event stays queued.
  void Arrive(std::function<void(ChatClientListener&)> event) {
    script.pending.push_back(std::move(event));
    harness.Step(1);
  }

  // Does both halves of typing, the field's text and the manager's change handler, so that the
  // field and currentChat hold the same words before a send.
  void Type(const std::string& text) {
    chatField->SetText(text);
    manager->typeChatOnValueChanged(text);
  }

  Engine engine;
  Harness harness{engine};
  Script script;
  std::string storedName;
  std::string token;
  ChatManager* manager = nullptr;
  TextInput* chatField = nullptr;
  TextInput* targetField = nullptr;
  GameObject* indicator = nullptr;
};

// No event is queued here, so the attempt stays open to the end of the test. That is what lets the
// last check tell one waiting client from repeated attempts.
TEST_F(ChatManagerTest, WaitsForASignInThenMakesOneAttemptAtATime) {
  harness.Run(5);
  EXPECT_EQ(script.made, 0) << "nobody is signed in yet";
  storedName = "ann";
  token = "t0k3n";
  harness.Step(3);
  ASSERT_EQ(script.made, 1);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"connect ann"}));
  EXPECT_EQ(script.lastAuth.Token, "t0k3n");
  EXPECT_EQ(script.appId, "quarzel");
  EXPECT_EQ(script.appVersion, "1.0");
  EXPECT_TRUE(manager->isConnected) << "set when connecting starts";
  // However long the service takes, no second client is made while this one tries.
  harness.Run(20);
  EXPECT_EQ(script.made, 1);
}

TEST_F(ChatManagerTest, ConnectedItSubscribesAndTakesTheServicesNameForItsOwn) {
  // The token stays empty: a stored name is enough for connecting to start.
  storedName = "ann";
  harness.Step(3);
  // Differs from the stored name, so the last check can pass only if the manager took the name
  // from the client.
  script.admittedAs = "Ann the Real";
  script.connected = true;
  Arrive([](ChatClientListener& l) { l.OnConnected(); });
  EXPECT_EQ(script.calls.back(), "subscribe RegionChannel");
  EXPECT_EQ(manager->userName, "Ann the Real");
}

// Each pause is checked from both sides with a margin of 0.3 s. Were kFirstRetrySeconds 2, the
// second client would have to appear between about 1.7 and 2.3 s after the first failure, and the
// third between about 3.7 and 4.3 s after the next.
TEST_F(ChatManagerTest, ReconnectsAfterADisconnectWithAGrowingPause) {
  Connected("ann");
  ASSERT_EQ(script.made, 1);
  script.connected = false;
  Arrive([](ChatClientListener& l) { l.OnDisconnected(); });
  EXPECT_FALSE(manager->isConnected);
  harness.Run(ChatManager::kFirstRetrySeconds - 0.3, false);
  EXPECT_EQ(script.made, 1) << "not before the pause";
  harness.Run(0.6, false);
  EXPECT_EQ(script.made, 2);
  // That attempt fails too: the next pause is twice as long.
  Arrive([](ChatClientListener& l) { l.OnDisconnected(); });
  harness.Run(2 * ChatManager::kFirstRetrySeconds - 0.3, false);
  EXPECT_EQ(script.made, 2);
  harness.Run(0.6, false);
  EXPECT_EQ(script.made, 3);
  // A connection that succeeds brings the pause back to its first length.
  script.connected = true;
  Arrive([](ChatClientListener& l) { l.OnConnected(); });
  script.connected = false;
  Arrive([](ChatClientListener& l) { l.OnDisconnected(); });
  // Had the pause gone on growing, this run would be too short for a fourth client, so reaching 4
  // shows that it was reset.
  harness.Run(ChatManager::kFirstRetrySeconds + 0.3, false);
  EXPECT_EQ(script.made, 4);
  EXPECT_EQ(script.alive, 1) << "one client at a time";
}

TEST_F(ChatManagerTest, TheInitialStateReportedStartsTheConnectRoutineAgain) {
  Connected("ann");
  Arrive([](ChatClientListener& l) { l.OnChatStateChange(ChatState::Uninitialized); });
  EXPECT_FALSE(manager->isConnected);
  // Three steps are enough for the second client here, whereas a reported disconnect is followed
  // by a pause.
  harness.Step(3);
  EXPECT_EQ(script.made, 2);
}

// The service reports nothing in this test: the manager notices the change of player from the
// stored name alone. The checks for bob read lastAuth, which Connect fills, because the script's
// connected and admittedAs still hold ann's values.
TEST_F(ChatManagerTest, AnotherSignInEndsTheConnectionMadeForThePreviousPlayer) {
  Connected("ann");
  storedName = "";  // signed out
  harness.Step(2);
  EXPECT_EQ(script.alive, 0) << "ann's connection is gone";
  harness.Run(5);
  EXPECT_EQ(script.made, 1) << "and none is made while nobody is signed in";
  storedName = "bob";
  token = "token-of-bob";
  harness.Step(3);
  EXPECT_EQ(script.made, 2);
  EXPECT_EQ(script.lastAuth.UserId, "bob");
  EXPECT_EQ(script.lastAuth.Token, "token-of-bob");
}

TEST_F(ChatManagerTest, AnEmptyNameFallsBackToTheWordAndANumber) {
  manager->userName.clear();
  manager->ChatConnectOnClick();
  const std::string name = manager->userName;
  // rfind from position 0 can match only at the very start, so 0 means that the name begins with
  // the prefix. The rest is parsed as the number: the prefix followed by 42 gives 42.
  ASSERT_EQ(name.rfind(ChatManager::kFallbackNamePrefix, 0), 0U) << name;
  const int number = std::stoi(name.substr(std::string(ChatManager::kFallbackNamePrefix).size()));
  EXPECT_GE(number, 0);
  EXPECT_LE(number, 999);
  // The made-up name must also be the one sent to the service, not just the one kept in userName.
  EXPECT_EQ(script.lastAuth.UserId, name);
}

// A set target blocks the public button and an empty one blocks the private button. A blocked send
// leaves the field and currentChat as typed, so the words are not lost.
TEST_F(ChatManagerTest, SendsFollowThePrivateTarget) {
  Connected("ann");
  struct Case {
    std::string name;
    std::string target;
    bool publicButton;
    std::string expectedCall;  // empty: nothing sent
    bool inputCleared;
  };
  const Case cases[] = {
      {"public, no target", "", true, "publish RegionChannel hello", true},
      {"public, target set", "bob", true, "", false},
      {"private, target set", "bob", false, "private bob hello", true},
      {"private, no target", "", false, "", false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that an empty list means this case sent nothing.
    script.calls.clear();
    // Set in every case, the empty ones included, because the target would otherwise carry over
    // from the case before.
    manager->recieverOnValueChange(c.target);
    Type("hello");
    if (c.publicButton)
      manager->submitPublicChatOnClick();
    else
      manager->SubmitPrivateChatOnClick();
    EXPECT_EQ(script.calls.empty() ? "" : script.calls.back(), c.expectedCall) << c.name;
    EXPECT_EQ(chatField->GetText(), c.inputCleared ? "" : "hello") << c.name;
    EXPECT_EQ(manager->currentChat, c.inputCleared ? "" : "hello") << c.name;
  }
  // The target shows in its field every frame while it is set.
  ChatManager::recievePrivatemessage("cid");
  harness.Step();
  EXPECT_EQ(targetField->GetText(), "cid");
}

TEST_F(ChatManagerTest, SendingWhileTheServiceIsDownStillClearsTheInput) {
  Connected("ann");
  // PublishMessage now returns false. The input is cleared all the same, and since the service
  // sends nothing back, no message is listed.
  script.connected = false;
  Type("into the void");
  manager->submitPublicChatOnClick();
  EXPECT_EQ(chatField->GetText(), "");
  EXPECT_TRUE(ChatManager::listofMessages.empty()) << "listed only when the service returns it";
}

TEST_F(ChatManagerTest, ReceivedMessagesAreListedInOrderAndOnlyOthersPrivateOnesRaiseTheIndicator) {
  Connected("ann");
  Arrive([](ChatClientListener& l) {
    // The two lists pair up by place, bob with hi and ann with hello, so one event gives two
    // entries.
    l.OnGetMessages("RegionChannel", {"bob", "ann"}, {"hi", "hello"});
  });
  // The sender is the manager's own name. The message must still be listed, as the third entry
  // below shows.
  Arrive([](ChatClientListener& l) { l.OnPrivateMessage("ann", "to bob", "ann:bob"); });
  EXPECT_FALSE(ChatManager::checkPrivateMessageRecieve) << "one's own copy raises nothing";
  EXPECT_FALSE(indicator->ActiveSelf());
  Arrive([](ChatClientListener& l) { l.OnPrivateMessage("bob", "to ann", "bob:ann"); });
  EXPECT_TRUE(ChatManager::checkPrivateMessageRecieve);
  EXPECT_TRUE(indicator->ActiveSelf());
  // Copied into plain strings so that one comparison covers order, sender, text and kind.
  std::vector<std::vector<std::string>> listed;
  listed.reserve(ChatManager::listofMessages.size());
  for (const Messages& m : ChatManager::listofMessages)
    listed.push_back({m.sender, m.messsage, m.publicMessage});
  EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{{"bob", "hi", "Public"},
                                                           {"ann", "hello", "Public"},
                                                           {"ann", "to bob", "Private"},
                                                           {"bob", "to ann", "Private"}}));
}

TEST_F(ChatManagerTest, RefusalsOfTheServiceBecomeTheNotice) {
  Connected("ann");
  Arrive([](ChatClientListener& l) {
    // The notice drops the leading code and its colon and keeps the words after them. The warning
    // further down has no such code and is shown whole.
    l.DebugReturn(DebugLevel::Error, "MessageTooLong: a message holds at most 500 characters");
  });
  EXPECT_EQ(manager->Notice(), "a message holds at most 500 characters");
  Arrive([](ChatClientListener& l) { l.DebugReturn(DebugLevel::Warning, "bob is not online"); });
  EXPECT_EQ(manager->Notice(), "bob is not online");
}

// ---- the panel's rows ----

class ChatSystemTest : public ChatManagerTest {
 protected:
  void SetUp() override {
    ChatManagerTest::SetUp();
    panel = &engine.CreateObject("Panel");
    // Closed before ChatSystem is added, so that the rows object and the row builder are in place
    // by the time a test opens the panel.
    panel->SetActive(false);
    GameObject& content = engine.CreateObject("Content", panel);
    rows = &engine.CreateObject("Messages", &content);
    system = &panel->AddComponent<ChatSystem>();
    system->ParrentMessagesComponent = rows->Handle();
    // Makes a bare row and counts it in made, which lets tests tell new rows from kept ones. The
    // texts and colours are left to the code under test.
    system->ChatComponent = [this](GameObject& parent, const Messages&) -> MessageShowComponent& {
      ++made;
      GameObject& row = engine.CreateObject("Row", &parent);
      row.transform.size = {600, 60};
      auto& shown = row.AddComponent<MessageShowComponent>();
      shown.sender = engine.CreateObject("Sender", &row).AddComponent<Text>().Object().Handle();
      shown.message = engine.CreateObject("Message", &row).AddComponent<Text>().Object().Handle();
      return shown;
    };
  }

  // Reads the rows back in child order as sender and text, such as "bob: m1". The names given to
  // Find must match those the row builder uses.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows->ChildCount(); ++i) {
      GameObject* row = rows->Child(i);
      out.push_back(row->Find("Sender")->GetComponent<Text>()->text + ": " +
                    row->Find("Message")->GetComponent<Text>()->text);
    }
    return out;
  }

  GameObject* panel = nullptr;
  GameObject* rows = nullptr;
  ChatSystem* system = nullptr;
  int made = 0;
};

TEST_F(ChatSystemTest, OpeningShowsEveryMessageAndLaterOnesAddOnlyTheirRows) {
  // Put straight into the static list while the panel is closed, so that opening it meets ten
  // waiting messages.
  for (int i = 1; i <= 10; ++i)
    ChatManager::listofMessages.emplace_back("bob", "m" + std::to_string(i), "Public");
  ChatManager::checkPrivateMessageRecieve = true;
  panel->SetActive(true);
  harness.Step();
  EXPECT_FALSE(ChatManager::checkPrivateMessageRecieve) << "opening the panel clears the flag";
  EXPECT_EQ(system->totalMessage, 10);
  ASSERT_EQ(Shown().size(), 10U);
  EXPECT_EQ(Shown().front(), "bob: m1");
  EXPECT_EQ(Shown().back(), "bob: m10");
  // Kept so that the same address at child 0 later shows that the old row was not rebuilt.
  GameObject* first = rows->Child(0);
  ChatManager::listofMessages.emplace_back("ann", "psst", "Private");
  harness.Step();
  EXPECT_EQ(made, 11) << "one new row, the others kept";
  EXPECT_EQ(rows->Child(0), first);
  EXPECT_EQ(Shown().back(), "ann: psst");
  // Rows stack downwards in arrival order.
  EXPECT_LT(rows->Child(10)->transform.localPosition.y, rows->Child(9)->transform.localPosition.y);
  // Closed and opened again: nothing is made again.
  panel->SetActive(false);
  harness.Step();
  panel->SetActive(true);
  harness.Step();
  EXPECT_EQ(made, 11);
}

TEST_F(ChatSystemTest, RowsTakeThePublicOrPrivateColour) {
  ChatManager::listofMessages.emplace_back("bob", "hi", "Public");
  ChatManager::listofMessages.emplace_back("bob", "psst", "Private");
  panel->SetActive(true);
  harness.Step();
  // An ASSERT, because the lines below dereference both rows. Row 0 is the public message and row
  // 1 the private one, as in the list.
  ASSERT_EQ(rows->ChildCount(), 2U);
  const auto* shown = rows->Child(0)->GetComponent<MessageShowComponent>();
  const Color publicSender = rows->Child(0)->Find("Sender")->GetComponent<Text>()->color;
  const Color privateSender = rows->Child(1)->Find("Sender")->GetComponent<Text>()->color;
  EXPECT_EQ(publicSender.r, 114);
  EXPECT_EQ(publicSender.g, 191);
  EXPECT_EQ(publicSender.b, 63);
  EXPECT_EQ(privateSender.r, 231);
  EXPECT_EQ(privateSender.g, 50);
  EXPECT_EQ(privateSender.b, 30);
  EXPECT_EQ(shown->publicColor.a, 255);
}

}  // namespace
}  // namespace quarzel::testing
