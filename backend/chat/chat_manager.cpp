#include "backend/chat/chat_manager.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random_source.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/text_input.h"

namespace quarzel {

bool ChatManager::checkPrivateMessageRecieve = false;
std::vector<Messages> ChatManager::listofMessages;
bool ChatManager::newPrivateMessage = false;
std::string ChatManager::privateReceiver;

ChatManager::ChatManager(Services services) : services(std::move(services)) {}

ChatManager::~ChatManager() = default;

ChatManager* ChatManager::Instance() {
  return SingleInstance<ChatManager>::Get();
}

void ChatManager::ForgetRun() {
  checkPrivateMessageRecieve = false;
  listofMessages.clear();
  newPrivateMessage = false;
  privateReceiver.clear();
}

void ChatManager::Awake() {
  claimed = SingleInstance<ChatManager>::Claim(*this);
  if (claimed && services.storedUserNameChanged != nullptr)
    Listen(*services.storedUserNameChanged, [this] { StoredUserNameChanged(); });
}

void ChatManager::Start() {
  if (claimed)
    StartConnectRoutine();
}

std::string ChatManager::StoredUserName() const {
  return services.storedUserName ? services.storedUserName() : std::string();
}

void ChatManager::StartConnectRoutine() {
  if (!claimed || isConnected || connectRoutineRunning)
    return;  // one waiting routine, hence one attempt, at a time
  const std::string stored = StoredUserName();
  if (stored.empty())
    return;  // the next sign-in starts it
  userName = stored;
  connectRoutineRunning = true;
  connectRoutine = StartRoutine(ConnectRoutine());
  if (connectRoutine == 0)
    connectRoutineRunning = false;  // an inactive holder runs no routine
}

Routine ChatManager::ConnectRoutine() {
  // After a failed or lost connection the next attempt waits a while, on real time so a
  // paused match does not hold the chat back; a first attempt waits for the next frame.
  const double pause = nextAttemptAt - GetEngine().UnscaledTime();
  if (pause > 0)
    co_await WaitForSecondsRealtime(pause);
  else
    co_await NextFrame();
  connectRoutineRunning = false;
  // A press of the connect button may have connected meanwhile, or the player signed out.
  if (isConnected || StoredUserName().empty())
    co_return;
  userName = StoredUserName();
  ChatConnectOnClick();
}

void ChatManager::StoredUserNameChanged() {
  if (!claimed)
    return;
  const std::string stored = StoredUserName();
  if (isConnected && stored != connectedFor) {
    // Another player signed in, or the player signed out: this connection is not theirs.
    DropClient();
    isConnected = false;
    userName = stored;
    nextAttemptAt = 0;
    retryDelay = kFirstRetrySeconds;
    if (connectRoutineRunning) {
      // A routine left from a press of the connect button waits for an older pause.
      StopRoutine(connectRoutine);
      connectRoutineRunning = false;
    }
  }
  StartConnectRoutine();
}

void ChatManager::ChatConnectOnClick() {
  if (userName.empty())
    userName =
        std::string(kFallbackNamePrefix) + std::to_string(GetEngine().Random().Range(0, 1000));
  isConnected = true;
  connectedFor = StoredUserName();
  DropClient();
  chatClient = services.makeClient ? services.makeClient(*this) : nullptr;
  const std::string token = services.sessionToken ? services.sessionToken() : "";
  if (!chatClient || !chatClient->Connect(services.appId, services.appVersion, {userName, token})) {
    // No usable chat service: count it as a lost connection so the pause applies.
    chatClient.reset();
    OnDisconnected();
  }
}

void ChatManager::DropClient() {
  // A replaced client reports nothing more, so its end raises no reconnection.
  chatClient.reset();
}

void ChatManager::Update() {
  if (!claimed || !isConnected)
    return;
  if (chatClient)
    chatClient->Service();
  if (!privateReceiver.empty()) {
    if (auto field = recieverNameTextField.lock()) {
      auto* input = field->GetComponent<TextInput>();
      if (input != nullptr && input->GetText() != privateReceiver)
        input->SetText(privateReceiver);
    }
  }
}

bool ChatManager::ServiceConnected() const {
  return chatClient && chatClient->State() == ChatState::ConnectedToFrontEnd;
}

void ChatManager::userNameOnValueChanged(const std::string& text) {
  userName = text;
}

void ChatManager::typeChatOnValueChanged(const std::string& text) {
  currentChat = text;
}

void ChatManager::recieverOnValueChange(const std::string& text) {
  privateReceiver = text;
}

void ChatManager::recievePrivatemessage(const std::string& name) {
  privateReceiver = name;
}

void ChatManager::ClearChatField() {
  currentChat.clear();
  if (auto field = chatField.lock()) {
    if (auto* input = field->GetComponent<TextInput>())
      input->SetText("");
  }
  // Setting the field raises its change event, which already cleared currentChat.
  currentChat.clear();
}

void ChatManager::submitPublicChatOnClick() {
  if (!privateReceiver.empty())
    return;
  notice.clear();  // a refusal shown is about an earlier message
  if (chatClient && !currentChat.empty())
    chatClient->PublishMessage(kChannelName, currentChat);
  ClearChatField();
}

void ChatManager::SubmitPrivateChatOnClick() {
  if (privateReceiver.empty())
    return;
  notice.clear();
  if (chatClient && !currentChat.empty())
    chatClient->SendPrivateMessage(privateReceiver, currentChat);
  ClearChatField();
}

void ChatManager::DebugReturn(DebugLevel level, const std::string& message) {
  std::fprintf(stderr, "quarzel: chat: %s\n", message.c_str());
  if (level == DebugLevel::Info)
    return;
  // "Code: text" from the service; the player reads the text.
  const std::size_t colon = message.find(": ");
  notice = level == DebugLevel::Error && colon != std::string::npos ? message.substr(colon + 2)
                                                                    : message;
}

void ChatManager::OnConnected() {
  retryDelay = kFirstRetrySeconds;
  notice.clear();
  // The service chats under the account's own name; own messages are told by it.
  if (chatClient && !chatClient->UserId().empty())
    userName = chatClient->UserId();
  if (chatClient)
    chatClient->Subscribe({kChannelName});
}

void ChatManager::OnDisconnected() {
  isConnected = false;
  nextAttemptAt = GetEngine().UnscaledTime() + retryDelay;
  retryDelay = std::min(kMaxRetrySeconds, retryDelay * 2);
  StartConnectRoutine();
}

void ChatManager::OnChatStateChange(ChatState state) {
  if (state == ChatState::Uninitialized) {
    isConnected = false;
    StartConnectRoutine();
  }
}

void ChatManager::OnGetMessages(const std::string&, const std::vector<std::string>& senders,
                                const std::vector<std::string>& messages) {
  const std::size_t count = std::min(senders.size(), messages.size());
  for (std::size_t i = 0; i < count; ++i)
    listofMessages.emplace_back(senders[i], messages[i], "Public");
}

void ChatManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                   const std::string&) {
  listofMessages.emplace_back(sender, message, "Private");
  if (sender != userName) {
    checkPrivateMessageRecieve = true;
    if (auto indicator = Notification.lock())
      indicator->SetActive(true);
  }
}

}  // namespace quarzel
