#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarzel {

// A value the room service carries: a room property or a remote call's argument.
using RoomValue = std::variant<std::monostate, bool, std::int32_t, std::string>;
using RoomProperties = std::map<std::string, RoomValue>;

// The property's value when it holds that type.
std::optional<std::int32_t> IntProperty(const RoomProperties& properties, const std::string& key);
std::optional<bool> BoolProperty(const RoomProperties& properties, const std::string& key);

// Room property keys shared with every other device.
inline constexpr const char* kEntryFeeProperty = "entryfee";
inline constexpr const char* kPrivateRoomProperty = "privateRooom";

// One room of the lobby's room list, as the service announced it.
struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  // The room left the list (ended, or no longer visible); only the name is meaningful.
  bool removedFromList = false;
  // The lobby-published properties only.
  RoomProperties customProperties;
};

// What a create call asks for.
struct RoomOptions {
  int maxPlayers = 2;
  bool isVisible = true;
  bool isOpen = true;
  RoomProperties customProperties;
  // Which properties the lobby's room list carries, in order.
  std::vector<std::string> lobbyProperties;
};

// A member of the room this device is in.
struct RoomPlayer {
  int actorNumber = 0;
  std::string nickName;
};

// The room this device is in, as the service last described it.
struct RoomState {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  RoomProperties customProperties;
  // In the order they entered.
  std::vector<RoomPlayer> players;
  int masterActor = 0;
  int localActor = 0;
  // The scene the master client loaded last for the room, if any.
  std::optional<int> scene;
};

enum class RpcTarget { All, Others };

// A remote call by name that the service relayed; `senderActor` is the service's stamp.
struct RoomCall {
  int viewId = 0;
  std::string method;
  std::vector<RoomValue> args;
  int senderActor = 0;
};

// A networked object created for the whole room; the service gave it `viewId`.
struct NetworkedObject {
  std::string templateName;
  int viewId = 0;
  int ownerActor = 0;
  float position[3] = {0, 0, 0};
  std::vector<RoomValue> data;
};

}  // namespace quarzel
