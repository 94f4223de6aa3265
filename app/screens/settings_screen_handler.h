/*
 * Declares the settings screen's handler and the record it keeps for each region row. Build
 * creates the screen and fills the handles, and OnEnable then draws the stored values into it. The
 * click methods change a preference and call the matching display method, which can also be called
 * alone to redraw. Objects are held weakly, so the methods have to lock a handle before using it.
 */
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/screen_handler.h"
#include "app/ui/message_panel.h"
#include "platform/engine/picture.h"
#include "platform/engine/vector.h"

namespace quarzel {

class Engine;
class GameObject;
class Toggle;
class Slider;

// One region of the realtime room service in the settings list.
struct Server {
  std::string serverName;
  std::string serverToken;
  // Both images are children of the row. BuildServerRows finds the row to destroy as the parent of
  // this one, so it must stay a direct child.
  std::weak_ptr<GameObject> status;
  std::weak_ptr<GameObject> flag;
};

// Settings: theme and accent colour, vibration, volumes, difficulty, winning points, tile
// style, and the region and connection of the room service.
class SettingsScreenHandler : public ScreenHandler {
 public:
  static GameObject& Build(Engine& engine, GameObject& canvas);

  void OnBackButtonClick();
  void OnSettingsButtonClick(const std::string& settingsType);
  void OnModeButtonClick();
  void OnVibrationButtonClick();
  void OnMusicSliderValueChange();
  void OnSFXSliderValueChange();
  void OnDifficultyModeToggleClick(const std::string& difficultyMode);
  void OnWinningPointsToggleClick(int points);
  void OnDominoToggleClick(int domino);
  void SetColor(int id);
  void OnDropdownButtonClick();
  void OnChangeServerButtonClick(const std::string& serverToken);

  // Tints the swatches from the UI manager's background colours, then marks the selected one.
  void PopulateColors();
  void SetColorSelected();
  void UpdateServer();
  void SetMusicVolume(float volume);
  void SetSFXVolume(float volume);
  void DisplaySettings(const std::string& settingsType);
  void HandleDropDown();
  void DisplayModeSprite();
  void DisplayVibrationSprite();
  void DisplayDifficultyModeToggle();
  void DisplayWinningPointsToggle();
  void DisplayDominoToggle();
  void DisplayErrorMessage(const std::string& text);
  void HideMessage();
  MessagePanel& Messages() { return messages; }

  Color green{64, 196, 96, 255};
  Color grey{150, 150, 150, 255};
  Color yellow{255, 206, 64, 255};
  // The index is the colour id that SetColor takes.
  std::array<std::weak_ptr<GameObject>, 4> colorImages;
  std::weak_ptr<GameObject> gameSettingsButton;
  std::weak_ptr<GameObject> networkSettingsButton;
  // These two hold the panels themselves; the Animator is fetched from them when a move is
  // triggered.
  std::weak_ptr<GameObject> gameSettingsAnimator;
  std::weak_ptr<GameObject> networkSettingsAnimator;
  // The hidden place of the network panel; the game panel hides at the mirrored x, -720. Build
  // copies both positions into the clips, so a later change here does not alter the moves.
  Vec3 upPosition{720, -40, 0};
  Vec3 downPosition{0, -40, 0};
  // "GAME" or "NETWORK", and empty until the screen is first enabled.
  std::string settingsSelected;
  std::weak_ptr<GameObject> modeButton;
  std::weak_ptr<GameObject> vibrationButton;
  PicturePtr onToggleSprite;
  PicturePtr offToggleSprite;
  std::weak_ptr<GameObject> musicSlider;
  std::weak_ptr<GameObject> sfxSlider;
  std::weak_ptr<GameObject> easyModeToggle;
  std::weak_ptr<GameObject> mediumModeToggle;
  std::weak_ptr<GameObject> hardModeToggle;
  std::weak_ptr<GameObject> fiftyPointsToggle;
  std::weak_ptr<GameObject> hunderedPointsToggle;
  std::weak_ptr<GameObject> oneFiftyPointsToggle;
  std::weak_ptr<GameObject> dominoOneToggle;
  std::weak_ptr<GameObject> dominoTwoToggle;
  std::weak_ptr<GameObject> isConnectedToServerImage;
  std::weak_ptr<GameObject> pingText;
  std::weak_ptr<GameObject> flagImage;
  std::weak_ptr<GameObject> countryName;
  bool isDropDown = false;
  std::weak_ptr<GameObject> dropDownButton;
  std::weak_ptr<GameObject> dropDownMenu;
  PicturePtr upSprite;
  PicturePtr downSprite;
  std::vector<Server> servers;

 protected:
  void OnEnable() override;
  void Update() override;
  // It shows the connection's state, which changes by posted answers.
  bool NeedsFrames() const override { return false; }

 private:
  Routine ReconnectRoutine();
  void BuildGamePanel(GameObject& panel);
  void BuildNetworkPanel(GameObject& panel);
  // The region rows of the drop-down, one per token, replacing any shown.
  void BuildServerRows(const std::vector<std::string>& tokens);
  // The tokens the present rows were built from, in order.
  std::vector<std::string> shownTokens;
  static void SetToggle(const std::weak_ptr<GameObject>& toggle, bool on);
  static Toggle* GetToggle(const std::weak_ptr<GameObject>& toggle);
  Slider* GetSlider(const std::weak_ptr<GameObject>& slider) const;
  MessagePanel messages;
  // Set by the first OnEnable, so later ones leave the open tab as it was.
  bool firstShown = false;
};

}  // namespace quarzel
