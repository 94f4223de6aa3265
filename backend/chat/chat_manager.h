#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/chat/chat_client.h"
#include "backend/chat/chat_client_listener.h"
#include "backend/chat/messages.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"

namespace quarzel {

class GameObject;

// Owns the chat connection for the whole run: connects once a player is signed in, keeps
// reconnecting after a disconnect (one attempt at a time, with a growing pause between
// failed ones), sends what the player types and collects every message received in one
// list shared by the run. One instance, kept across scene loads.
class ChatManager : public Behaviour, public ChatClientListener {
 public:
  static constexpr const char* kChannelName = "RegionChannel";
  // An empty chat user name becomes this word and a number from 0 to 999.
  static constexpr const char* kFallbackNamePrefix = "Guest";
  // Pauses before reconnecting after a failed or lost connection, doubling up to the last.
  static constexpr double kFirstRetrySeconds = 2.0;
  static constexpr double kMaxRetrySeconds = 30.0;

  struct Services {
    // A new client reporting to the listener; null when the chat service is not usable.
    std::function<std::unique_ptr<ChatClient>(ChatClientListener&)> makeClient;
    // The stored user name ("USER_NAME"); empty while nobody is signed in.
    std::function<std::string()> storedUserName;
    // Raised after the stored name may have changed (a sign-in, a sign-out); the manager
    // looks at the name only then, so it needs no frames while it waits. Its subscription
    // ends with the manager or with the event, whichever goes first.
    Event<>* storedUserNameChanged = nullptr;
    // The cloud sign-in the chat service checks; empty when there is none.
    std::function<std::string()> sessionToken;
    std::string appId;
    std::string appVersion;
  };

  explicit ChatManager(Services services);
  ~ChatManager() override;

  static ChatManager* Instance();
  // A new run of the game starts with an empty list, no target and no indicator.
  static void ForgetRun();

  std::unique_ptr<ChatClient> chatClient;
  static bool checkPrivateMessageRecieve;
  static std::vector<Messages> listofMessages;
  static bool newPrivateMessage;
  std::string userName;
  bool isConnected = false;
  std::string currentChat;
  static std::string privateReceiver;
  std::weak_ptr<GameObject> recieverNameTextField;
  std::weak_ptr<GameObject> chatField;
  std::weak_ptr<GameObject> Notification;

  void userNameOnValueChanged(const std::string& text);
  void typeChatOnValueChanged(const std::string& text);
  void recieverOnValueChange(const std::string& text);
  static void recievePrivatemessage(const std::string& name);
  void submitPublicChatOnClick();
  void SubmitPrivateChatOnClick();
  void ChatConnectOnClick();

  // The last refusal or warning of the service, for the panel's status line.
  const std::string& Notice() const { return notice; }
  bool ServiceConnected() const;

  // ChatClientListener.
  void DebugReturn(DebugLevel level, const std::string& message) override;
  void OnDisconnected() override;
  void OnConnected() override;
  void OnChatStateChange(ChatState state) override;
  void OnGetMessages(const std::string& channelName, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override;
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override;
  void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {}
  void OnUnsubscribed(const std::vector<std::string>&) override {}
  void OnStatusUpdate(const std::string&, int, bool, const std::string&) override {}
  void OnUserSubscribed(const std::string&, const std::string&) override {}
  void OnUserUnsubscribed(const std::string&, const std::string&) override {}

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  // The per-frame work (the client's arrivals) comes with a posted wake-up or input.
  bool NeedsFrames() const override { return false; }

 private:
  Routine ConnectRoutine();
  // Starts the routine that connects after the pause, once somebody is signed in.
  void StartConnectRoutine();
  void StoredUserNameChanged();
  std::string StoredUserName() const;
  void ClearChatField();
  void DropClient();

  Services services;
  bool claimed = false;
  bool connectRoutineRunning = false;
  RoutineId connectRoutine = 0;
  double retryDelay = kFirstRetrySeconds;
  double nextAttemptAt = 0;  // unscaled time
  // The stored name the current connection was made for; a change means another sign-in.
  std::string connectedFor;
  std::string notice;
};

}  // namespace quarzel
