#include "app/screens/rules_screen_handler.h"

#include "app/game_screen.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {

const char* RulesScreenHandler::RulesText() {
  return "The set\n"
         "Quarzel is played with the 28 tiles of a double-six set. Every tile is dealt face "
         "down and each seat takes its hand; the rest stay in the stock.\n\n"
         "The opening\n"
         "The seat holding the highest double places it in the centre of the table. The board "
         "then grows in a cross: tiles are added on the four arms that leave the centre tile.\n\n"
         "Your turn\n"
         "Tap a tile in your hand, then tap one of the glowing targets on the board. A tile "
         "fits where its half matches the open end of an arm. When nothing fits you draw from "
         "the stock; with an empty stock you pass.\n\n"
         "Scoring in fives\n"
         "After each placement the open ends of the board are added up. When the sum is a "
         "multiple of five (5, 10, 15, 20 ...) the seat that placed the tile scores that sum. "
         "A double at an end counts both of its halves.\n\n"
         "Rounds and the match\n"
         "A round ends when a seat plays its last tile or the board is blocked; the next round "
         "is dealt. Nothing is counted at the end of a round. The first seat to reach the "
         "winning points (50, 100 or 150, chosen in Settings) wins the match.\n\n"
         "Help while placing\n"
         "On Easy the board shows the points a placement would score; on Medium it shows "
         "where a tile fits; on Hard you are on your own.\n\n"
         "Master mode\n"
         "Signed-in players can stake coins against computer seats that always take the best "
         "score, under a turn time limit. Win and you take the fee times the number of seats; "
         "lose and the fee is gone.";
}

GameObject& RulesScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "RulesScreen", true);
  auto& h = root.AddComponent<RulesScreenHandler>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  anim.StartingValue = {360, -640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {660, 1120});
  ui::AddText(panel, "Title", "How to play", {0, 490}, {520, 80}, 46, true, ui::TextRole::OnPanel);
  GameObject& list = ui::Node(panel, "RulesList", {0, -20}, {600, 880});
  auto& scroll = list.AddComponent<ScrollList>();
  GameObject& content = ui::Node(list, "Content", {0, -270}, {580, 1420});
  scroll.content = content.Handle();
  ui::AddText(content, "RulesText", RulesText(), {0, 0}, {580, 1420}, 25, false,
              ui::TextRole::OnPanel, TextAnchor::UpperLeft);
  Bind<RulesScreenHandler>(ui::AddButton(panel, "CloseButton", "", {270, 490}, {80, 80},
                                         ui::ButtonStyle::Icon, ui::IconPicture(ui::Icon::Close)),
                           h, [](RulesScreenHandler& s) { s.OnCloseButtonClick(); });
  return root;
}

void RulesScreenHandler::OnCloseButtonClick() {
  Hide(GameScreens::RulesScreen);
  ButtonSound();
}

}  // namespace quarzel
