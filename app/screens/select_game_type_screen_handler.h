#pragma once

#include <memory>

#include "app/screens/screen_handler.h"

namespace quarzel {

class Engine;
class GameObject;

// Game selection: the game type, the number of seats and, in master mode, the entry fee.
class SelectGameTypeScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnPlayerVsPlayerButtonClick();
  void OnPlayerVsAIButtonClick();
  void OnGameTypePanelBackButtonClick();
  void OnSelectPlayersPanelBackButtonClick();
  void OnAboutUsButtonClick();
  void OnTwoPlayersButtonClick();
  void OnThreePlayersButtonClick();
  void OnFourPlayersButtonClick();
  void CheckEntryFee();
  // True when the match may start; in master mode it takes the fee.
  bool ModeSetting();

  std::weak_ptr<GameObject> selectGameTypePanel;
  std::weak_ptr<GameObject> selectNumberOfPlayersPanel;
  std::weak_ptr<GameObject> EntryFee;
  std::weak_ptr<GameObject> EntryFeeLimitText;
  std::weak_ptr<GameObject> EntryFeeAmount;
  std::weak_ptr<GameObject> DisplayErrorMessage;

 protected:
  void OnEnable() override;

 private:
  void ChooseSeats(const char* numberOfPlayers);
};

}  // namespace quarzel
