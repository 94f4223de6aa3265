#pragma once

#include <functional>
#include <string>

#include "platform/engine/picture.h"

namespace quarzel::online {

// What the seats read and call outside the room: the stored sign-in and room key, the
// room type, the back end's avatar download and the online match screen.
class SeatsHost {
 public:
  virtual ~SeatsHost() = default;
  // Stored user name; empty when signed out.
  virtual std::string Username() = 0;
  // The signed-in account's user id; empty when signed out.
  virtual std::string UserId() = 0;
  virtual std::string RoomKey() = 0;
  virtual void SetRoomKey(const std::string& key) = 0;
  // NetworkManager.roomType: "Private", "Public" or "None".
  virtual std::string RoomType() = 0;
  virtual void SetPlayWithBotorPlayer(const std::string& name) = 0;
  // The online match screen.
  virtual void ShowRoomKeyPanel(const std::string& key) = 0;
  virtual void SetResultEntry(int seatIndex, const std::string& name, PicturePtr picture) = 0;
  // GetAvatarPicture: the completion gets the picture, or null on failure.
  virtual void GetAvatarPicture(const std::string& userId,
                                std::function<void(PicturePtr)> completion) = 0;
  // A seat icon pressed: the online match screen's no-record message, or the cloud
  // record of the seat's account on the profile panel with the icon's picture. Hosts
  // with no screen show nothing.
  virtual void DisplayNoRecordFoundMessage(const std::string& /*text*/) {}
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual void ShowPlayerProfile(const std::string& /*userId*/, PicturePtr /*picture*/) {}
};

}  // namespace quarzel::online
