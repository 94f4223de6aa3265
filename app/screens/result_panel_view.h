#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/result_player.h"
#include "platform/engine/picture.h"

namespace quarzel {

class Button;
class GameObject;

struct ResultPanelOptions {
  // Name of the result text ("WinningText" offline, "CongratsMessage" online).
  std::string textName = "WinningText";
  // Each row's name and picture until the match sets its own.
  std::array<std::string, 4> names;
  std::array<PicturePtr, 4> pictures;
  // Rows the panel is sized for (the online match plays two seats), and the height of its
  // centre on the screen.
  int layoutRows = 4;
  float centreY = 20;
};

// The result panel of the match screens: "ResultPanel" (a veil) holding "Panel" with the
// title, "WinningMedal" (trigger "medalAnime"), the result text, rows "Player1" to
// "Player4" and "HomeButton".
class ResultPanelView {
 public:
  static ResultPanelView Build(GameObject& root, const ResultPanelOptions& options);

  // The rows of a finished match: rows 1..seats shown with each seat's match points, the
  // others off; every winner mark off and every score white, then the winning seat's row
  // (1..4; any other value marks nothing) marked with its score in `highlight`.
  static void ShowRows(ResultRows& rows, int seats, const std::function<int(int seat)>& points,
                       Color highlight, int winnerSeat);
  // Sets a row's name and picture (seat 0..3); a null picture keeps the one shown.
  static void SetEntry(ResultRows& rows, int seatIndex, const std::string& name,
                       PicturePtr picture);
  // Medal on, with its "medalAnime" trigger.
  static void ShowMedal(const std::weak_ptr<GameObject>& medal);
  // Sizes the panel to what it shows: with the medal and the result text, or (false) the
  // title straight over the rows, without an empty band where they would be.
  void Arrange(bool withMedalAndText) const;

  std::weak_ptr<GameObject> panel;
  // The dialog ground inside `panel` and its title.
  std::weak_ptr<GameObject> ground;
  std::weak_ptr<GameObject> title;
  ResultRows players;
  std::weak_ptr<GameObject> text;
  std::weak_ptr<GameObject> medal;
  Button* homeButton = nullptr;
  int layoutRows = 4;
};

}  // namespace quarzel
