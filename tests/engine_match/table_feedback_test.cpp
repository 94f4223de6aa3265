#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/felt_resolution.h"
#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_presenter.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using rules::Player;
using testing::MatchFixture;

struct TableFeedback : MatchFixture {
  std::string Shown(const std::weak_ptr<Text>& weak, bool parent = true) {
    auto t = weak.lock();
    if (!t)
      return "";
    const GameObject& o = parent ? *t->Object().Parent() : t->Object();
    return o.ActiveInHierarchy() ? t->text : "";
  }
  bool Dimmed(const rules::Domino& d) {
    GameObject* tile = manager->Presenter()->TileObject(d);
    return tile->Child(0)->GetComponent<Image>()->color.r < 255;
  }
  bool FitsSomewhere(const rules::Domino& d) {
    for (rules::Arm arm : rules::kAllArms) {
      if (State().board.Fits(d, arm))
        return true;
    }
    return false;
  }
  // Every notice and banner seen while a match runs, and how the hand looked each time
  // the tile buttons appeared.
  std::set<std::string> notices;
  std::set<std::string> banners;
  std::set<std::string> gains;
  int turnsChecked = 0;
  void Watch() {
    const TableRefs& refs = manager->Presenter()->Refs();
    notices.insert(Shown(refs.notice));
    banners.insert(Shown(refs.roundTitle));
    gains.insert(Shown(refs.pointsGain, false));
    if (auto icon = refs.seats[0].icon.lock()) {
      if (GameObject* badge = icon->Object().Find("Seconds"); badge && badge->ActiveInHierarchy())
        ringSeconds = true;
    }
    for (const SeatView& seat : refs.seats) {
      // Scores are multiples of five; anything else is the count on its way up.
      if (auto t = seat.scoreText.lock(); t && !t->text.empty() && std::stoi(t->text) % 5 != 0)
        ticked = true;
    }
  }
  bool ticked = false;
  bool ringSeconds = false;
  void CheckHand(bool dimsExpected) {
    if (!manager->TileButtonsShown())
      return;
    ++turnsChecked;
    for (const rules::Domino& d : State().Hand(Player::Player1))
      EXPECT_EQ(Dimmed(d), dimsExpected && !FitsSomewhere(d)) << d.leftDots << "-" << d.rightDots;
  }
  void PlayMatch(const char* difficulty) {
    host.difficulty = difficulty;
    Start("FourPlayersGame");
    const bool dims = std::string(difficulty) != "Hard" && manager->Presenter()->FeedbackShown();
    for (double t = 0; t < 2400 && host.results.empty(); t += 0.1) {
      Watch();
      CheckHand(dims);
      PlayPersonTurn();
      harness.Run(0.1);
    }
    ASSERT_FALSE(host.results.empty());
  }
};

TEST_F(TableFeedback, EveryStepOfPlayIsAnnouncedAndUnfittingTilesDimOnlyWithHelp) {
  PlayMatch("Easy");
  EXPECT_TRUE(notices.count("Your turn"));
  const auto seen = [&](const std::string& suffix) {
    for (const std::string& n : notices) {
      // Needs something in front of the suffix and no leading "You", so "Copper draws" counts but
      // a notice about the person does not.
      if (n.size() > suffix.size() && n.ends_with(suffix) && n.rfind("You", 0) != 0)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(seen(" draws") || seen(" passes")) << "no computer seat's draw or pass was told";
  bool rose = false;
  // Accepts a gain such as "+15": the digits after the sign give 15, a multiple of five. The empty
  // string gathered while nothing shows fails the length test and never reaches stoi.
  for (const std::string& g : gains)
    rose = rose || (g.size() > 1 && g[0] == '+' && std::stoi(g.substr(1)) % 5 == 0);
  EXPECT_TRUE(rose) << "no points rose from a scoring tile";
  bool ended = false;
  for (const std::string& b : banners)
    ended = ended || b.ends_with("went out") || b == "Blocked board" || b.ends_with("the match!");
  EXPECT_TRUE(ended);
  EXPECT_GT(turnsChecked, 5);
  EXPECT_TRUE(ticked) << "scores jump instead of counting up";
  // Gives the score texts time to finish counting up before they are compared with the final
  // points.
  harness.Run(1);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(
        manager->Presenter()->Refs().seats[static_cast<std::size_t>(s)].scoreText.lock()->text,
        std::to_string(State().points[static_cast<std::size_t>(s)]))
        << "seat " << s + 1 << " ends on its score";
  }
}

TEST_F(TableFeedback, HardDimsNothing) {
  // The main check sits inside PlayMatch: on "Hard" it passes false to CheckHand, so even a tile
  // that fits nowhere must stay undimmed.
  PlayMatch("Hard");
  EXPECT_GT(turnsChecked, 5);
}

TEST_F(TableFeedback, SwitchedOffTheTableShowsThePlayAlone) {
  host.master = true;
  manager->Presenter()->SetFeedbackShown(false);
  PlayMatch("Easy");  // dims nothing either
  EXPECT_GT(turnsChecked, 5);
  EXPECT_EQ(notices, std::set<std::string>{""});
  EXPECT_EQ(banners, std::set<std::string>{""});
  EXPECT_EQ(gains, std::set<std::string>{""});
  EXPECT_FALSE(ticked) << "scores counted up";
  EXPECT_FALSE(ringSeconds) << "the ring showed its seconds";
}

// Switched off mid-turn, what showed goes at once.
TEST_F(TableFeedback, SwitchingOffHidesWhatShows) {
  host.master = true;
  Start("FourPlayersGame");
  // Just into the person's turn: its notice and the ring's seconds show.
  ASSERT_TRUE(RunUntil(
      [this] {
        notices.clear();
        Watch();
        return ringSeconds && manager->TileButtonsShown() && notices.count("Your turn");
      },
      120));
  manager->Presenter()->SetFeedbackShown(false);
  ringSeconds = false;
  notices.clear();
  Watch();
  EXPECT_FALSE(ringSeconds);
  EXPECT_EQ(notices, std::set<std::string>{""});
  for (const rules::Domino& d : State().Hand(Player::Player1))
    EXPECT_FALSE(Dimmed(d)) << d.leftDots << "-" << d.rightDots;
}

TEST_F(TableFeedback, MasterRingCountsWholeSecondsRedInTheLastThree) {
  host.master = true;
  host.timeOut = 12;
  Start("FourPlayersGame");
  auto icon = manager->Presenter()->Refs().seats[0].icon.lock();
  GameObject* badge = icon->Object().Find("Seconds");
  ASSERT_NE(badge, nullptr);
  auto badgeText = [&] { return badge->Child(0)->GetComponent<Text>(); };
  std::set<std::string> seen;
  bool red = false;
  for (double t = 0; t < 2400 && host.results.empty() && !red; t += 0.1) {
    if (badge->ActiveInHierarchy()) {
      EXPECT_EQ(State().turn, Player::Player1) << "seconds shown off the person's turn";
      seen.insert(badgeText()->text);
      // Both the colour and the label have to match in the same slice: green below 150 while the
      // text reads "3s".
      red = red || (badgeText()->color.g < 150 && badgeText()->text == "3s");
    }
    // Holding back until less than 2.5 seconds remain lets the ring pass through the start of its
    // last three seconds. The 0.1-second slices still leave ample time to play before the limit.
    if (manager->TileButtonsShown() && manager->Countdown().isTimerRunning &&
        manager->Countdown().timer < 2.5F)
      PlayPersonTurn();  // let some turns come close to the limit, play before it runs out
    harness.Run(0.1);
  }
  EXPECT_TRUE(seen.count("12s")) << "a fresh turn shows the whole turn time";
  std::string all;
  for (const auto& s : seen)
    all += s + ",";
  EXPECT_TRUE(red) << "the last 3 seconds are red; seen " << all;
}

// A computer seat that draws and then finds a scoring move makes it as the 2 s countdown ends,
// however the "draws" notice, the rising points and the ring pace the frames in between: the
// frames jump from one due item to the next, at most 0.25 s apart, as the simulator steps them.
TEST_F(TableFeedback, MasterMoveAfterAComputerDrawComesTwoSecondsAfterTheDraw) {
  host.master = true;
  host.timeOut = 10;
  int scoringAfterDraw = 0;
  int noticesOfDraws = 0;
  for (int m = 0; m < 10 && scoringAfterDraw < 3; ++m) {
    SCOPED_TRACE("match " + std::to_string(m + 1));
    host.results.clear();
    Start("FourPlayersGame");
    std::optional<double> drewAt;
    std::optional<Player> turn;
    std::size_t stock = State().DominoesDeck.size();
    std::size_t placed = 0;
    const double start = engine.Time();
    while (engine.Time() - start < 2400 && host.results.empty()) {
      PlayPersonTurn();
      harness.Run(std::clamp(engine.SecondsToNextDue().value_or(0.25), 1e-6, 0.25));
      std::size_t onBoard = 0;
      for (rules::Arm arm : rules::kAllArms)
        onBoard += State().board.ArmDominoes(arm).size();
      if (State().turn != turn)
        drewAt.reset();
      turn = State().turn;
      if (onBoard > placed && drewAt) {
        // Either the found scoring move after the countdown, or (none found) the ordinary
        // move after its 2 s wait.
        EXPECT_NEAR(engine.Time() - *drewAt, 2.0, 1e-6) << rules::ToName(*turn);
        scoringAfterDraw += State().board.CountOpenEnds() % 5 == 0 ? 1 : 0;
        drewAt.reset();
      }
      if (State().DominoesDeck.size() < stock && turn && *turn != Player::Player1) {
        drewAt = engine.Time();
        const std::string name = manager->SeatNames()[rules::SeatIndex(*turn)];
        noticesOfDraws += Shown(manager->Presenter()->Refs().notice) == name + " draws" ? 1 : 0;
      }
      stock = State().DominoesDeck.size();
      placed = onBoard;
    }
    ASSERT_FALSE(host.results.empty());
    manager->ResetGame();
    harness.Run(10);
  }
  EXPECT_GT(scoringAfterDraw, 0) << "no computer seat scored right after drawing";
  EXPECT_GT(noticesOfDraws, 0) << "the draws were not told on the table";
}

// Backing off, the board's tiles wear the same faces drawn smaller, box-filtered; the hand
// keeps the full ones, and coming back restores them.
TEST_F(TableFeedback, ZoomedOutBoardTilesWearSmallerFacesOfTheSameTiles) {
  Start("TwoPlayersGame");
  // Waits for a centre tile and for all tweens to end, so that no tile is still moving when the
  // faces are measured.
  ASSERT_TRUE(
      RunUntil([this] { return State().board.HasCenter() && !engine.Tweens().Count(); }, 60));
  GameObject* centre = manager->Presenter()->TileObject(State().board.centerDomino);
  GameObject* held = manager->Presenter()->TileObject(State().Hand(Player::Player1)[0]);
  // Takes the widest picture among the tile's children, so it need not know which child holds the
  // face.
  auto faceWidth = [](GameObject* tile) {
    int widest = 0;
    for (std::size_t c = 0; c < tile->ChildCount(); ++c) {
      if (auto* image = tile->Child(c)->GetComponent<Image>(); image && image->picture)
        widest = std::max(widest, image->picture->Width());
    }
    return widest;
  };
  ASSERT_EQ(faceWidth(centre), art::kTileFaceWidth);
  auto cam = manager->Presenter()->Refs().cameraObject.lock();
  const struct {
    float z;
    int width;
  } rows[] = {
      {-400, art::kTileFaceWidth / 2}, {-1300, art::kTileFaceWidth / 4}, {0, art::kTileFaceWidth}};
  for (const auto& row : rows) {
    // A camera move still in progress would overwrite the z set on the next line.
    engine.Tweens().Cancel(*cam);
    cam->transform.localPosition.z = row.z;
    harness.Step();
    EXPECT_EQ(faceWidth(centre), row.width) << "camera at z " << row.z;
    EXPECT_EQ(faceWidth(held), art::kTileFaceWidth) << "hand tiles keep their faces";
  }
}

// The felt is drawn for the window's pixels: once the size of a resized window has held,
// not on every step of the drag, and as the same picture (so nothing holding it goes stale).
TEST_F(TableFeedback, TheFeltIsDrawnAtTheOutputsResolutionOnceTheSizeHolds) {
  // FitFelts is static, so its effect outlasts this test's table. The destructor puts scale 1 back
  // even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { TablePresenter::FitFelts(1); }
  } restore;
  Start("TwoPlayersGame");
  harness.Run(0.5);
  auto background = manager->Presenter()->Refs().background.lock();
  ASSERT_TRUE(background);
  const PicturePtr felt = background->GetComponent<Image>()->DrawnPicture();
  ASSERT_TRUE(felt);
  EXPECT_EQ(felt->Width(), 720);
  // The version goes up by one with each redraw, which lets the test count redraws while the
  // picture pointer stays the same.
  const std::uint64_t version = felt->version;

  // A drag through two sizes to the default window's: one redraw, at its end.
  engine.SetOutputScale(0.8F);
  harness.Run(0.1);
  engine.SetOutputScale(0.75F);
  harness.Run(0.1);
  EXPECT_EQ(felt->version, version) << "still settling";
  EXPECT_EQ(felt->Width(), 720);
  harness.Run(FeltResolution::kSettleSeconds);
  EXPECT_EQ(felt->version, version + 1);
  // The standard felt is 720 by 1280, and 0.75 of that is 540 by 960. The earlier 0.8 would have
  // given 576 by 1024, a size that must never be drawn.
  EXPECT_EQ(felt->Width(), 540);
  EXPECT_EQ(felt->Height(), 960);
  EXPECT_EQ(background->GetComponent<Image>()->DrawnPicture(), felt);

  struct Case {
    float scale;
    int width, height;
  };
  const Case cases[] = {
      {1.5F, 1080, 1920},  // a high-density screen
      {3.0F, 1080, 1920},  // beyond the largest felt drawn: enlarged from that one
      {1.0F, 720, 1280},
  };
  for (const Case& c : cases) {
    engine.SetOutputScale(c.scale);
    // The extra 0.05 seconds takes the run clearly past the settling time instead of ending right
    // on it.
    harness.Run(FeltResolution::kSettleSeconds + 0.05);
    EXPECT_EQ(felt->Width(), c.width) << c.scale;
    EXPECT_EQ(felt->Height(), c.height) << c.scale;
  }
  // 1.5 and 3 draw the same felt: three changes, two redraws.
  EXPECT_EQ(felt->version, version + 3);
}

}  // namespace
}  // namespace quarzel
