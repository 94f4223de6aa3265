/*
 * Keeps the winning-points choice and the entry fee for the create panels. The choice goes to the
 * shell as soon as it is made and is read back on opening, while the fee stays in its text field
 * and is parsed again whenever it is needed.
 */
#include "online/lobby/create_room_handler.h"

#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/rooms/whole_number.h"
#include "platform/engine/game_object.h"
#include "platform/engine/toggle.h"

namespace quarzel {
namespace {

void SetToggle(const std::weak_ptr<GameObject>& object, bool on) {
  if (auto o = object.lock()) {
    if (auto* toggle = o->GetComponent<Toggle>())
      toggle->SetIsOn(on, false);
  }
}

}  // namespace

void CreateRoomHandler::OnEnable() {
  // Hides a refusal left over from the last time the panel was open.
  SetActive(notification, false);
  SetWinningScore(shell.StoredWinningPoints());
}

void CreateRoomHandler::OnSelectWinningScoreToggleClick(int winningScore) {
  SetWinningScore(winningScore);
  shell.ButtonSound();
}

void CreateRoomHandler::SetWinningScore(int winningPoints) {
  // The points are stored whatever their value; one other than 50, 100 or 150 leaves all three
  // toggles off.
  shell.StoreWinningPoints(winningPoints);
  SetToggle(fiftyTogglePrivateRoom, false);
  SetToggle(hundredTogglePrivateRoom, false);
  SetToggle(oneFiftyTogglePrivateRoom, false);
  if (winningPoints == 50)
    SetToggle(fiftyTogglePrivateRoom, true);
  else if (winningPoints == 100)
    SetToggle(hundredTogglePrivateRoom, true);
  else if (winningPoints == 150)
    SetToggle(oneFiftyTogglePrivateRoom, true);
}

bool CreateRoomHandler::CheckInputField() {
  const std::optional<std::int32_t> fee = ParseInt32(GetText(entryKeyInputTextField));
  const char* refusal = nullptr;
  // The missing value is tested first, so the fee is only dereferenced when the text parsed. With
  // 500 coins, 0 is invalid, 500 passes and 501 is above the balance.
  if (!fee || *fee <= 0)
    refusal = kInvalidFee;
  else if (*fee > shell.Coins())
    refusal = kFeeAboveBalance;
  if (refusal == nullptr) {
    SetActive(notification, false);
    return true;
  }
  SetText(notificationText, refusal);
  SetActive(notification, true);
  return false;
}

int CreateRoomHandler::Fee() const {
  return ParseInt32(GetText(entryKeyInputTextField)).value_or(0);
}

}  // namespace quarzel
