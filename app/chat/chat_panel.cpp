/*
 * Builds the chat window in code and keeps its status line current. Text typed into the two fields
 * goes straight to the ChatManager, so the send buttons only have to call it. ChatSystem gets
 * MakeRow to turn each message into a row, and pressing a sender's name there picks the private
 * receiver. The window is left inactive, and enabling it refreshes the status and clears the
 * menu's dot.
 */
#include "app/chat/chat_panel.h"

#include "app/audio_manager.h"
#include "app/screens/screen_handler.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "backend/chat/chat_manager.h"
#include "backend/chat/chat_system.h"
#include "backend/chat/message_show_component.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

using ui::ButtonStyle;
using ui::TextRole;

constexpr float kListWidth = 632;
constexpr float kListHeight = 640;
constexpr float kRowWidth = 612;
// Roughly how many characters of the row's message font fit on one line.
constexpr std::size_t kCharsPerLine = 44;

void Sound() {
  if (auto* audio = AudioManager::Instance())
    audio->PlayButtonSound();
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. An accented
// letter stored in two bytes counts once, where size() would make rows too tall.
std::size_t CountChars(const std::string& text) {
  std::size_t n = 0;
  for (char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The manager is both the listener and the target of the call, so the lambda's reference belongs
// to the object that holds the subscription.
void OnChat(Button& button, ChatManager& chat, void (ChatManager::*call)()) {
  chat.Listen(button.onClick, [&chat, call] {
    (chat.*call)();
    Sound();
  });
}

}  // namespace

MessageShowComponent& ChatPanel::MakeRow(GameObject& parent, const Messages& shown) {
  // Rounds up to whole lines: 100 characters give (100 + 43) / 44 = 3 lines, a text height of 90
  // and a row of 144. An empty message still gets one line and a row of 84.
  const std::size_t lines =
      std::max<std::size_t>(1, (CountChars(shown.messsage) + kCharsPerLine - 1) / kCharsPerLine);
  const float messageHeight = 30.0F * static_cast<float>(lines);
  const float height = 44 + messageHeight + 10;
  GameObject& row = ui::Node(parent, "Row", {0, 0}, {kRowWidth, height});
  Image& ground = row.AddComponent<Image>();
  ground.picture = ui::RoundedFill(static_cast<int>(kRowWidth), static_cast<int>(height), 14);
  // A grey veil reads on the light and the dark panel alike.
  ground.color = Color{128, 134, 150, 40};
  ui::AddImage(row, "Stripe", {-kRowWidth / 2 + 6, 0}, {6, height - 16},
               ui::RoundedFill(6, static_cast<int>(height - 16), 3));
  auto& component = row.AddComponent<MessageShowComponent>();
  // The sender's name is a button: pressing it addresses the next message to them.
  GameObject& sender = ui::Node(row, "Sender", {0, height / 2 - 24}, {kRowWidth - 40, 36});
  Text& name = sender.AddComponent<Text>();
  name.fontSize = 22;
  name.bold = true;
  name.wrap = false;
  name.alignment = TextAnchor::MiddleLeft;
  name.raycastTarget = true;
  Button& reply = sender.AddComponent<Button>();
  // The name is copied because the press comes long after this call, when `shown` may be gone.
  component.Listen(reply.onClick, [who = shown.sender] {
    ChatManager::recievePrivatemessage(who);
    Sound();
  });
  // The offset of -22 suits any number of lines: the text starts 49 below the row's top, under the
  // name that ends at 42, and stops 5 above the bottom.
  Text& message = ui::AddText(row, "Message", "", {0, -22}, {kRowWidth - 40, messageHeight}, 22,
                              false, TextRole::OnPanel, TextAnchor::UpperLeft);
  // Both texts are still empty at this point; the message was used only to size the row, and these
  // handles give access to fill them.
  component.sender = sender.Handle();
  component.message = message.Object().Handle();
  return component;
}

GameObject& ChatPanel::Build(GameObject& menu, ChatManager& chat) {
  GameObject& root = ui::Node(menu, "ChatPanel", {0, 0}, {720, 1280});
  ui::AddVeil(root);
  auto& panel = root.AddComponent<ChatPanel>();

  // Above the banner ad along the bottom of the canvas.
  GameObject& window = ui::Panel(root, "Window", {0, 50}, {680, 1060});
  ui::AddImage(window, "Icon", {-260, 475}, {56, 56}, ui::IconPicture(ui::Icon::Chat),
               Color{120, 126, 140, 255});
  ui::AddText(window, "Title", "Chat", {-60, 475}, {300, 64}, 40, true, TextRole::OnPanel,
              TextAnchor::MiddleLeft);
  Button& close = ui::AddButton(window, "CloseButton", "Close", {240, 475}, {160, 70},
                                ButtonStyle::Neutral, nullptr, 26);
  panel.Listen(close.onClick, [&panel] {
    panel.Close();
    Sound();
  });
  panel.status = ui::AddText(window, "Status", "", {0, 420}, {620, 40}, 22, false, TextRole::Muted,
                             TextAnchor::MiddleLeft)
                     .Object()
                     .Handle();

  GameObject& list = ui::Node(window, "MessagesList", {0, 70}, {kListWidth, kListHeight});
  auto& scroll = list.AddComponent<ScrollList>();
  Image& hit = list.AddComponent<Image>();
  hit.color = Color{0, 0, 0, 0};  // drags between rows scroll too
  hit.raycastTarget = true;
  GameObject& content = ui::Node(list, "Content", {0, 0}, {kListWidth, 0});
  scroll.content = content.Handle();
  GameObject& rows = ui::Node(content, "Messages", {0, 0}, {kListWidth, 0});
  auto& system = root.AddComponent<ChatSystem>();
  // ChatSystem learns only where rows go and which function makes them, so the row layout can
  // change in MakeRow alone.
  system.ParrentMessagesComponent = rows.Handle();
  system.ChatComponent = &ChatPanel::MakeRow;

  TextInput& target =
      ui::AddInput(window, "RecieverName", "Private to (user name)", {-44, -300}, {544, 72});
  target.characterLimit = kNameLimit;
  // Forwarded on every edit, so the manager has the current name without reading the field when a
  // message is sent.
  chat.Listen(target.onValueChanged,
              [&chat](const std::string& text) { chat.recieverOnValueChange(text); });
  Button& clear = ui::AddButton(window, "ClearTargetButton", "", {292, -300}, {72, 72},
                                ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Close));
  panel.Listen(clear.onClick, [&panel] {
    panel.ClearTarget();
    Sound();
  });
  TextInput& field = ui::AddInput(window, "ChatField", "Type a message", {0, -385}, {632, 72});
  field.characterLimit = kMessageLimit;
  chat.Listen(field.onValueChanged,
              [&chat](const std::string& text) { chat.typeChatOnValueChanged(text); });
  OnChat(ui::AddButton(window, "PublicSendButton", "Send to all", {-162, -470}, {308, 80},
                       ButtonStyle::Accent, ui::IconPicture(ui::Icon::Globe), 24),
         chat, &ChatManager::submitPublicChatOnClick);
  OnChat(ui::AddButton(window, "PrivateSendButton", "Send privately", {162, -470}, {308, 80},
                       ButtonStyle::Accent, ui::IconPicture(ui::Icon::Person), 24),
         chat, &ChatManager::SubmitPrivateChatOnClick);

  // The manager needs these handles to reach the fields; ClearTarget also finds the name field
  // through them.
  chat.recieverNameTextField = target.Object().Handle();
  chat.chatField = field.Object().Handle();
  root.SetActive(false);
  return root;
}

void ChatPanel::OnEnable() {
  // Opening the panel is reading the messages: the menu's indicator goes off with the flag.
  if (ChatManager* chat = ChatManager::Instance()) {
    if (auto indicator = chat->Notification.lock())
      indicator->SetActive(false);
  }
  // Called directly so that the panel opens with the current status instead of the text left from
  // last time.
  Update();
}

void ChatPanel::Update() {
  // The handle is empty until Build has made the status text, and then there is nothing to write.
  if (auto s = status.lock())
    s->GetComponent<Text>()->text = StatusText();
}

// The first case that applies wins: no manager, then a notice, then a missing connection, and only
// then the user name. A notice therefore hides the connection state as well as the private
// receiver.
std::string ChatPanel::StatusText() const {
  const ChatManager* chat = ChatManager::Instance();
  if (chat == nullptr)
    return "Chat is not available in this build";
  if (!chat->Notice().empty())
    return chat->Notice();
  if (!chat->ServiceConnected())
    return "Connecting to the chat…";
  std::string text = "Chatting as " + chat->userName;
  if (!ChatManager::privateReceiver.empty())
    text += " · private to " + ChatManager::privateReceiver;
  return text;
}

// Only hides the window: the typed text and the chosen receiver are not cleared here.
void ChatPanel::Close() {
  Object().SetActive(false);
}

void ChatPanel::ClearTarget() {
  // The receiver is held by the manager and also shown in the name field, so both are cleared to
  // keep them in step. This call is static and works even when no manager exists.
  ChatManager::recievePrivatemessage("");
  if (ChatManager* chat = ChatManager::Instance()) {
    if (auto field = chat->recieverNameTextField.lock()) {
      if (auto* input = field->GetComponent<TextInput>())
        input->SetText("");
    }
  }
}

}  // namespace quarzel
