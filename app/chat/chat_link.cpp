/*
 * Assembles chat for a run in one pass. Build reads the deployment settings, fills the manager's
 * Services with callbacks that look up the name, session token and client when asked, and creates
 * the manager on an object that survives scene loads. The panel and the unread dot are added only
 * if the main menu is there.
 */
#include "app/chat/chat_link.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/chat/chat_panel.h"
#include "app/preference_manager.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/wallet/coin_purchase.h"
#include "backend/chat/chat_manager.h"
#include "backend/chat/websocket_chat_client.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/services/net/cloud_settings.h"
#include "platform/services/net/net_context.h"
#include "platform/services/net/server_cloud_services.h"
#include "platform/storage/settings_store.h"

namespace quarzel {
namespace {

// The "chat" object of the deployment settings: {"appId", "appVersion"}.
void ReadChatSettings(const std::string& deploymentFile, ChatManager::Services& services) {
  // The defaults go in first, so each early return below leaves usable values.
  services.appId = ChatLink::kDefaultAppId;
  services.appVersion = ChatLink::kDefaultAppVersion;
  if (deploymentFile.empty())
    return;
  std::ifstream in(deploymentFile);
  // With exceptions off, a missing or malformed file yields a discarded value, which fails the
  // is_object test below.
  const nlohmann::json all = nlohmann::json::parse(in, nullptr, false);
  if (!all.is_object() || !all.contains("chat") || !all["chat"].is_object())
    return;
  const nlohmann::json& chat = all["chat"];
  // Each key is judged on its own: a number for appId keeps that default while a valid appVersion
  // is still taken.
  if (chat.contains("appId") && chat["appId"].is_string())
    services.appId = chat["appId"];
  if (chat.contains("appVersion") && chat["appVersion"].is_string())
    services.appVersion = chat["appVersion"];
}

}  // namespace

ChatLink::ChatLink() = default;

ChatLink::~ChatLink() {
  ChatManager::ForgetRun();
}

void ChatLink::Build(Engine& engine, const std::string& deploymentFile,
                     std::weak_ptr<ServerCloudServices> cloud) {
  // A manager already in place keeps the services it was given; a second Build changes nothing.
  if (ChatManager::Instance() != nullptr)
    return;
  CloudSettingsLoad settings = LoadCloudSettings(deploymentFile, ProcessEnvironment());
  ServiceUrlParse url = ParseServiceUrl(settings.settings.serverUrl);
  ChatManager::Services services;
  ReadChatSettings(deploymentFile, services);
  services.storedUserName = [] { return PreferenceManager::Username(); };
  if (SettingsStore* store = PreferenceManager::Store()) {
    // The callback and the pointer below refer to this object, so it has to stay alive for as long
    // as the manager uses them.
    storeWatch = store->WatchChanges([this] { userNameMayHaveChanged.Raise(); });
    services.storedUserNameChanged = &userNameMayHaveChanged;
  }
  // Asks for the token at each call, so a later sign-in is picked up. Once the cloud client is
  // gone the answer is an empty string.
  services.sessionToken = [cloud = std::move(cloud)] {
    const auto live = cloud.lock();
    return live ? live->SessionToken() : std::string();
  };
  if (url.url) {
    // Owned by the link and reused if it already exists; the client factory below keeps only a
    // plain pointer to it.
    if (!net)
      net = std::make_unique<NetContext>(NetContextOptions{settings.settings.caFile});
    NetContext* context = net.get();
    // The engine outlives the chat manager and its clients; a posted wake-up runs a
    // frame, whose Update hands the arrivals over.
    services.makeClient = [context, server = *url.url, &engine](ChatClientListener& listener) {
      return std::make_unique<WebSocketChatClient>(*context, server, listener,
                                                   [&engine] { engine.Queue().Post([] {}); });
    };
  } else {
    // Without a usable address there is no chat; the panel says so while it tries.
    std::fprintf(stderr, "quarzel: chat service: %s\n", url.error.c_str());
  }
  GameObject& holder = engine.CreateObject("ChatManager");
  engine.DontDestroyOnLoad(holder);
  // The services are moved away here, so every callback must be set before this line.
  ChatManager& chat = holder.AddComponent<ChatManager>(std::move(services));

  GameObject* menu = engine.Find("Canvas/MainScreen");
  if (menu == nullptr)
    return;
  GameObject& panel = ChatPanel::Build(*menu, chat);
  // The wallet opens the panel through this handle; without a wallet the panel is built but not
  // connected to it.
  if (CoinPurchase* wallet = CoinPurchase::Instance())
    wallet->panels.CHat = panel.Handle();
  if (GameObject* button = menu->Find("ChatButton")) {
    // A red dot on the chat button while a private message waits to be read.
    Image& dot = ui::AddImage(*button, "Notification", {38, 38}, {30, 30},
                              ui::RoundedFill(30, 30, 15), ui::kDanger);
    // Starts switched off; ChatPanel::OnEnable switches it off again whenever the panel is opened.
    dot.Object().SetActive(false);
    chat.Notification = dot.Object().Handle();
  }
}

}  // namespace quarzel
