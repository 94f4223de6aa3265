/*
 * Shows the rules as headed paragraphs in a scrolling list on a panel that slides in. Sections
 * supplies the text and WrappedHeight estimates how tall each paragraph will be. Build needs two
 * passes over the sections: the first adds up the heights, and the second places the texts,
 * because positions are counted from the centre of the content and so depend on its total height.
 */
#include "app/screens/rules_screen_handler.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/mode_response.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/text.h"

namespace quarzel {

// The list is built on the first call and lives until the program ends, so Build can keep pointers
// to its sections. A section added here gets its place in the scroll without further change.
const std::vector<RulesScreenHandler::Section>& RulesScreenHandler::Sections() {
  static const std::vector<Section> sections = {
      {"The set",
       "Quarzel is played with the 28 tiles of a double-six set. Every tile is dealt face down "
       "and each seat takes its hand; the rest stay in the stock."},
      {"The opening",
       "The seat holding the highest double places it in the centre of the table. The board "
       "then grows in a cross: tiles are added on the four arms that leave the centre tile."},
      {"Your turn",
       "Tap a tile in your hand, then tap one of the glowing targets on the board. A tile fits "
       "where its half matches the open end of an arm. When nothing fits you draw from the "
       "stock; with an empty stock you pass."},
      {"Scoring in fives",
       "After each placement the open ends of the board are added up. When the sum is a "
       "multiple of five (5, 10, 15, 20 ...) the seat that placed the tile scores that sum. A "
       "double at an end counts both of its halves."},
      {"Rounds and the match",
       "A round ends when a seat plays its last tile or the board is blocked; the next round "
       "is dealt. Nothing is counted at the end of a round. The first seat to reach the "
       "winning points (50, 100 or 150, chosen in Settings) wins the match."},
      {"Help while placing",
       "On Easy the board shows the points a placement would score; on Medium it shows where "
       "a tile fits; on Hard you are on your own."},
      {"Master mode",
       "Signed-in players can stake coins against computer seats that always take the best "
       "score, under a turn time limit. Win and you take the fee times the number of seats; "
       "lose and the fee is gone."},
  };
  return sections;
}

// Counts lines by filling each one word by word, then multiplies by the line height. Width 580 at
// size 25 gives a glyph of 14, 41 characters per line and 30.5 units per line. "Quarzel is played
// with the 28 tiles of a" uses 40, and "double-six" would bring it to 51, so it opens line two.
// Empty text still counts as one line.
float RulesScreenHandler::WrappedHeight(const std::string& text, float width, int fontSize) {
  // A greedy word wrap with a generous glyph width (wider than the shipped font's average),
  // so a paragraph's box is never shorter than the lines the renderer makes of it.
  const float glyph = 0.56F * static_cast<float>(fontSize);
  const float line = 1.22F * static_cast<float>(fontSize);
  // At least one character per line, so a very narrow box does not give a limit of zero.
  const auto perLine = static_cast<std::size_t>(std::max(1.0F, width / glyph));
  int lines = 1;
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos)
      end = text.size();
    // Length in bytes: a character stored in several bytes counts more than once, which can only
    // make the estimate taller. Only spaces split words; a newline does not start a new line in
    // this count.
    const std::size_t word = end - at;
    // The 1 is the space before the word. A word longer than the limit is not split: it takes a
    // line of its own and counts as one line.
    if (used > 0 && used + 1 + word > perLine) {
      ++lines;
      used = word;
    } else {
      used += (used > 0 ? 1 : 0) + word;
    }
    at = end + 1;
  }
  return static_cast<float>(lines) * line;
}

GameObject& RulesScreenHandler::Build(Engine&, GameObject& canvas) {
  GameObject& root = ui::ScreenRoot(canvas, "RulesScreen", true);
  auto& h = root.AddComponent<RulesScreenHandler>();
  // The dimming stands at once; only the panel slides in over it.
  root.AddComponent<GameScreen>().MyAnimationType = ScreenAnimations::None;
  GameObject& panel = ui::Panel(root, "Panel", {0, 0}, {660, 1120});
  auto& anim = panel.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  anim.StartingValue = {0, -1280, 0};
  anim.EndingValue = {0, 0, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  ui::AddText(panel, "Title", "How to play", {0, 490}, {520, 80}, 46, true, ui::TextRole::OnPanel);

  constexpr float kListHeight = 960;
  constexpr float kWidth = 580;
  constexpr int kHeadingSize = 30;
  constexpr int kBodySize = 25;
  // Spans 420 down to -540 inside a panel reaching from 560 to -560, which keeps it below the
  // title.
  GameObject& list = ui::Node(panel, "RulesList", {0, -60}, {620, kListHeight});
  auto& scroll = list.AddComponent<ScrollList>();
  Image& hit = list.AddComponent<Image>();
  // Drags anywhere over the text scroll it.
  hit.color = Color{0, 0, 0, 0};
  hit.raycastTarget = true;
  // The height of 0 is replaced once the sections have been measured.
  GameObject& content = ui::Node(list, "Content", {0, 0}, {kWidth, 0});
  scroll.content = content.Handle();

  // Sections stacked from the top; heights first, then the content's size places them.
  struct Placed {
    // Points into the static list of Sections, not to a copy.
    const Section* section;
    float top;
    float bodyHeight;
  };
  std::vector<Placed> placed;
  const float headingHeight = 1.3F * kHeadingSize;
  float y = 8;
  for (const Section& s : Sections()) {
    const float body = WrappedHeight(s.body, kWidth, kBodySize);
    placed.push_back({&s, y, body});
    // Gap of 14 between heading and body, and 34 before the next section. The same 14 is
    // subtracted again for bodyTop below; change both together or the bodies drift from their
    // measured places.
    y += headingHeight + 14 + body + 34;
  }
  content.transform.size.y = y;
  int index = 0;
  for (const Placed& p : placed) {
    const std::string n = std::to_string(index++);
    // Turns a distance from the top edge into a height above the centre: with a total of 1000, a
    // section 8 from the top starts at 492.
    const float top = y / 2 - p.top;
    // The centre at -286 puts the left edge of the 8-wide bar on the content's edge at -290. The
    // heading begins at -262, clear of the bar.
    GameObject& bar = ui::Node(content, "Bar" + n, {-kWidth / 2 + 4, top - headingHeight / 2},
                               {8, headingHeight - 6});
    Image& barImage = bar.AddComponent<Image>();
    barImage.picture = ui::RoundedFill(8, static_cast<int>(headingHeight - 6), 4);
    bar.AddComponent<ModeResponse>();
    ui::AddText(content, "Heading" + n, p.section->heading, {14, top - headingHeight / 2},
                {kWidth - 28, headingHeight}, kHeadingSize, true, ui::TextRole::OnPanel,
                TextAnchor::MiddleLeft);
    const float bodyTop = top - headingHeight - 14;
    ui::AddText(content, "Body" + n, p.section->body, {0, bodyTop - p.bodyHeight / 2},
                {kWidth, p.bodyHeight}, kBodySize, false, ui::TextRole::OnPanel,
                TextAnchor::UpperLeft);
  }
  scroll.SetScrollOffset(0);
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
