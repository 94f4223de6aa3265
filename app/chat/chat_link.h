#pragma once

#include <memory>
#include <string>

#include "platform/engine/event.h"
#include "platform/storage/settings_store.h"

namespace quarzel {

class Engine;
class NetContext;
class ServerCloudServices;

// Adds chat to a run: the persistent ChatManager over quarzel-server's chat service,
// signed in with the cloud client's session, the chat panel under the main menu (opened
// through the wallet's OpenCHat) and the private-message indicator on the menu's chat
// button. Must outlive the engine; a run's chat list ends with it.
class ChatLink {
 public:
  static constexpr const char* kDefaultAppId = "quarzel";
  static constexpr const char* kDefaultAppVersion = "1.0";

  ChatLink();
  ~ChatLink();
  ChatLink(const ChatLink&) = delete;
  ChatLink& operator=(const ChatLink&) = delete;

  // `cloud` gives the session token; the server and the chat application id and version
  // come from the deployment settings file (may be empty) and the environment.
  void Build(Engine& engine, const std::string& deploymentFile,
             std::weak_ptr<ServerCloudServices> cloud);

 private:
  std::unique_ptr<NetContext> net;
  // Every change of the preferences store is passed on; the manager checks the name.
  Event<> userNameMayHaveChanged;
  SettingsStore::ChangeWatch storeWatch;
};

}  // namespace quarzel
