/*
 * Builds the result dialog of a match, hidden, and later fills it. Build creates the parts at
 * height 0 and leaves their vertical places to Arrange, which can run again whenever the medal and
 * text come or go. ShowRows, SetEntry and ShowMedal are static and work on the rows or handle
 * passed in, so they need no view object. The parts are held by weak handles, so one that has been
 * destroyed is skipped.
 */
#include "app/screens/result_panel_view.h"

#include <cmath>

#include "app/preference_manager.h"
#include "app/screens/match_dialogs.h"
#include "app/shell_names.h"
#include "app/theme_swap.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "platform/engine/animator.h"
#include "platform/engine/button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

// Distance between the centres of neighbouring rows; rows are 116 high, which leaves a gap of 14.
constexpr float kRowPitch = 130;

void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

}  // namespace

// Returns the view by value with the veil switched off; the caller activates `panel` to show the
// result.
ResultPanelView ResultPanelView::Build(GameObject& root, const ResultPanelOptions& options) {
  ResultPanelView view;
  view.layoutRows = options.layoutRows;
  GameObject& result = MatchVeil(root, "ResultPanel");
  // The height of 100 is provisional: Arrange sets the real one at the end of Build.
  GameObject& resultPanel = ui::Panel(result, "Panel", {0, options.centreY}, {650, 100});
  PopIn(resultPanel);
  view.ground = resultPanel.Handle();
  view.title = ui::AddText(resultPanel, "Title", "Match over", {0, 0}, {520, 70}, 44, true,
                           ui::TextRole::OnPanel)
                   .Object()
                   .Handle();
  GameObject& medal = ui::Node(resultPanel, "WinningMedal", {0, 0}, {150, 150});
  medal.AddComponent<Image>().picture = ui::IconPicture(ui::Icon::Medal);
  Animator& medalAnim = medal.AddComponent<Animator>();
  medalAnim.unscaledTime = true;
  medalAnim.AddClip(AnimationClip{"medalAnime", 1.2, true, [](GameObject& o, double t) {
                                    // 5.236 times the clip length of 1.2 is about 6.283, one full
                                    // sine turn. The scale therefore swings between 0.92 and 1.08
                                    // and ends where it began, so a repeat shows no jump.
                                    const float s =
                                        1.0F + 0.08F * static_cast<float>(std::sin(t * 5.236));
                                    o.transform.localScale = {s, s, 1};
                                  }});
  // Clip and transition share the name that ShowMedal triggers; renaming one means renaming all of
  // them.
  medalAnim.AddTransition("medalAnime", "medalAnime");
  medal.SetActive(false);
  view.medal = medal.Handle();
  view.text = ui::AddText(resultPanel, options.textName, "", {0, 0}, {610, 90}, 28, true,
                          ui::TextRole::OnPanel)
                  .Object()
                  .Handle();
  for (int i = 0; i < 4; ++i) {
    const auto at = static_cast<std::size_t>(i);
    GameObject& row = ui::Node(resultPanel, "Player" + std::to_string(i + 1), {0, 0}, {580, 116});
    Image& rowGround = row.AddComponent<Image>();
    rowGround.picture = ui::RoundedFill(580, 116, 24);
    rowGround.color = Color{40, 46, 60, 235};
    ResultPlayer& p = view.players[at];
    p.row = row.Handle();
    Image& avatar = ui::AddImage(row, "Avatar", {-220, 0}, {90, 90}, options.pictures[at]);
    avatar.mask = MaskShape::Round;  // as the robots' own round pictures
    p.avatarImage = avatar.Object().Handle();
    p.playerNameText = ui::AddText(row, "Name", options.names[at], {-40, 0}, {240, 60}, 30, true,
                                   ui::TextRole::OnButton, TextAnchor::MiddleLeft)
                           .Object()
                           .Handle();
    GameObject& score = ui::Node(row, "Score", {150, 0}, {120, 60});
    Text& scoreText = score.AddComponent<Text>();
    scoreText.fontSize = 40;
    scoreText.bold = true;
    scoreText.color = ui::kWhite;
    p.scoreText = score.Handle();
    p.winnerImage =
        ui::AddImage(row, "Winner", {240, 0}, {70, 70}, ui::IconPicture(ui::Icon::Trophy))
            .Object()
            .Handle();
  }
  view.homeButton = &ui::AddButton(resultPanel, "HomeButton", "Home", {0, 0}, {300, 100});
  // Must follow the creation of the title, medal, text, rows and home button, since Arrange moves
  // just what the view already holds.
  view.Arrange(true);
  result.SetActive(false);
  view.panel = result.Handle();
  return view;
}

// Computes the layout from the top edge down, with y counted from the panel's centre. Four rows
// with the medal give a height of 240 + 260 + 520 = 1020 and a top of 510: title at 440, medal at
// 310, text at 190, rows at 70, -60, -190 and -320, home button at -430. Without the medal the
// height is 760 and the first row stands at 200.
void ResultPanelView::Arrange(bool withMedalAndText) const {
  // Checked before anything else because homeButton is a raw pointer, which cannot tell by itself
  // whether its object still exists.
  auto body = ground.lock();
  if (!body)
    return;
  // The band of the medal and the result text, above the rows.
  const float band = withMedalAndText ? 260 : 0;
  const float height = 240 + band + kRowPitch * static_cast<float>(layoutRows);
  const float top = height / 2;
  body->transform.size.y = height;
  if (auto* swap = body->GetComponent<ThemeSwap>()) {
    // The height is captured by value, so a later theme change draws the ground at the size set
    // here. Each call to Arrange replaces the function along with the size.
    swap->pictureFor = [h = static_cast<int>(height)](bool dark) {
      return ui::PanelGround(650, h, dark ? art::ArtTheme::Dark : art::ArtTheme::Light);
    };
    if (auto* image = body->GetComponent<Image>())
      image->picture = swap->pictureFor(PreferenceManager::Mode() == names::kDark);
  }
  auto place = [](const std::weak_ptr<GameObject>& o, float y) {
    if (auto p = o.lock())
      p->transform.localPosition.y = y;
  };
  place(title, top - 70);
  place(medal, top - 200);
  place(text, top - 320);
  // All four rows are placed even when layoutRows is smaller. With two, the third row would land
  // at -320, over the home button at -300, so ShowRows has to switch the spare rows off.
  for (int i = 0; i < 4; ++i)
    place(players[static_cast<std::size_t>(i)].row,
          top - 180 - band - kRowPitch * static_cast<float>(i));
  if (homeButton != nullptr)
    homeButton->Object().transform.localPosition.y = 80 - top;
}

void ResultPanelView::ShowRows(ResultRows& rows, int seats,
                               const std::function<int(int seat)>& points, Color highlight,
                               int winnerSeat) {
  for (int i = 0; i < 4; ++i) {
    ResultPlayer& p = rows[static_cast<std::size_t>(i)];
    const bool shown = i < seats;
    SetActive(p.row, shown);
    // An empty `points` function leaves the score texts as they are. Seats are counted from 1
    // here, so row 0 asks for the points of seat 1.
    if (shown && points) {
      if (Text* score = p.Score())
        score->text = std::to_string(points(i + 1));
    }
  }
  // Clears the marks of all rows first, so the winner of an earlier match does not stay
  // highlighted.
  for (ResultPlayer& p : rows) {
    SetActive(p.winnerImage, false);
    if (Text* score = p.Score())
      score->color = ui::kWhite;
  }
  if (winnerSeat >= 1 && winnerSeat <= 4) {
    ResultPlayer& p = rows[static_cast<std::size_t>(winnerSeat - 1)];
    SetActive(p.winnerImage, true);
    if (Text* score = p.Score())
      score->color = highlight;
  }
}

void ResultPanelView::SetEntry(ResultRows& rows, int seatIndex, const std::string& name,
                               PicturePtr picture) {
  // seatIndex counts from 0, unlike winnerSeat in ShowRows; an index outside the rows is ignored.
  if (seatIndex < 0 || seatIndex >= static_cast<int>(rows.size()))
    return;
  rows[static_cast<std::size_t>(seatIndex)].SetEntry(name, std::move(picture));
}

void ResultPanelView::ShowMedal(const std::weak_ptr<GameObject>& medal) {
  // Switched on before the trigger is set, because Build leaves the medal inactive.
  SetActive(medal, true);
  if (auto m = medal.lock()) {
    if (auto* animator = m->GetComponent<Animator>())
      animator->SetTrigger("medalAnime");
  }
}

}  // namespace quarzel
