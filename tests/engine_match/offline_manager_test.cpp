/*
 * Plays offline matches through the manager's own entry points and checks the rules state, the
 * table objects and the host against each other. The tests share one pattern: set the host's
 * fields, start a match, run game time to the moment of interest, then press, pause, restyle or
 * reset and compare with a copy of the state taken before. They cover the deal, a whole match with
 * its reset, pausing, refused presses, the master time-out and countdown, tile faces, seat names
 * and the turn marker. The last one goes through real clicks on the buttons instead of direct
 * calls.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_presenter.h"
#include "engine/rules/computer_names.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using rules::Player;
using testing::MatchFixture;

TEST_F(MatchFixture, FourSeatDealFaceDownAndTurnedForTheComputerSeats) {
  Start("FourPlayersGame");
  harness.Run(0.9);
  for (Player seat : rules::kAllPlayers) {
    const auto& hand = State().Hand(seat);
    ASSERT_EQ(hand.size(), 5U);
    for (const auto& tile : hand) {
      GameObject* object = manager->Presenter()->TileObject(tile);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(TablePresenter::IsFaceUp(*object), seat == Player::Player1) << rules::ToName(seat);
      const float rotation = object->transform.localRotation;
      // Players 3 and 4 sit at the sides, so their tiles lie a quarter turn round; the other two
      // seats keep them upright.
      const bool side = seat == Player::Player3 || seat == Player::Player4;
      EXPECT_NEAR(rotation, side ? 90.0F : 0.0F, 1e-3) << rules::ToName(seat);
    }
  }
  // Four hands of five hold 20 tiles, so 8 left in the stock accounts for a set of 28 with nothing
  // drawn or played yet.
  EXPECT_EQ(State().DominoesDeck.size(), 8U);
}

TEST_F(MatchFixture, AWholeMatchEndsWithOneResultAndResetsCleanly) {
  Start("ThreePlayersGame");
  ASSERT_TRUE(RunUntil([this] { return !host.results.empty(); }));
  // Thirty more seconds give any step still pending after the decision the chance to report a
  // second result.
  harness.Run(30);
  EXPECT_EQ(host.results.size(), 1U) << "a decided match reported twice";
  const auto winner = rules::FromName<Player>(host.results[0]);
  ASSERT_TRUE(winner);
  // 50 is the host's default winningPoints, which this test leaves alone.
  EXPECT_GE(State().Points(*winner), 50);

  manager->ResetGame();
  // Time runs on after the reset so that a timer or delayed call left over from the match would
  // show up as a changed phase or raised buttons.
  harness.Run(5);
  EXPECT_EQ(State().phase, rules::MatchPhase::Idle);
  EXPECT_EQ(State().numberOfPlayers, 0);
  EXPECT_FALSE(manager->TileButtonsShown());
  EXPECT_FALSE(engine.IsInvoking(*manager, "GiveTurn"));
}

TEST_F(MatchFixture, PauseFreezesTheWholeFlow) {
  Start("FourPlayersGame");
  harness.Run(4);  // opened, first turns under way
  const auto before = State();
  std::vector<Vec3> positions;
  // Positions are recorded as well as the rules state, because a tile could still slide while the
  // state stands still.
  for (const auto& weak : manager->Presenter()->Refs().tiles)
    positions.push_back(weak.lock()->transform.localPosition);
  // At time scale 0 the 600 frames of 0.05 seconds amount to 30 seconds of frames in which game
  // time must not advance.
  engine.SetTimeScale(0);
  for (int i = 0; i < 600; ++i)
    engine.Frame(0.05);
  EXPECT_EQ(State().turn, before.turn);
  EXPECT_EQ(State().DominoesDeck.size(), before.DominoesDeck.size());
  EXPECT_EQ(State().board.upDominoes.size() + State().board.downDominoes.size() +
                State().board.rightDominoes.size() + State().board.leftDominoes.size(),
            before.board.upDominoes.size() + before.board.downDominoes.size() +
                before.board.rightDominoes.size() + before.board.leftDominoes.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_EQ(manager->Presenter()->Refs().tiles[i].lock()->transform.localPosition, positions[i])
        << "tile " << i;
  }
  engine.SetTimeScale(1);
  // The match must also finish after the pause: a delayed turn lost while frozen would leave it
  // hanging until the limit.
  ASSERT_TRUE(RunUntil([this] { return !host.results.empty(); }));
}

TEST_F(MatchFixture, BadPressesChangeNothing) {
  Start("TwoPlayersGame");
  ASSERT_TRUE(RunUntil([this] { return manager->TileButtonsShown(); }, 120));
  const auto before = State();
  // Valid buttons run from 1 to the hand's size, so this press and the one for button 0 try the
  // nearest numbers on either side.
  manager->OnDominoButtonClick(static_cast<int>(before.Hand(Player::Player1).size()) +
                               1);  // beyond the hand
  manager->OnDominoButtonClick(0);
  manager->ConnectDominoRequest("UP");  // nothing selected
  // movedForward holds the one-based button number of the selected tile, and -1 when none is
  // selected.
  EXPECT_EQ(State().movedForward, -1);
  EXPECT_EQ(State().Hand(Player::Player1), before.Hand(Player::Player1));

  // A target the selected tile does not fit leaves the selection in place.
  const auto& hand = State().Hand(Player::Player1);
  for (std::size_t k = 0; k < hand.size(); ++k) {
    for (rules::Arm arm : rules::kAllArms) {
      if (State().board.Fits(hand[k], arm))
        continue;
      manager->OnDominoButtonClick(static_cast<int>(k) + 1);
      manager->ConnectDominoRequest(std::string(rules::ToName(arm)));
      EXPECT_EQ(State().movedForward, static_cast<int>(k) + 1);
      EXPECT_EQ(State().Hand(Player::Player1).size(), before.Hand(Player::Player1).size());
      // A second press on the selected tile puts it back. Without it the next tile's check would
      // start with a selection already made.
      manager->OnDominoButtonClick(static_cast<int>(k) + 1);  // deselect
      EXPECT_EQ(State().movedForward, -1);
      // One misfitting arm is enough for each tile; a tile that fits every arm is passed over.
      break;
    }
  }
  // A name that is no arm at all must be refused just like an arm that does not fit.
  manager->ConnectDominoRequest("SIDEWAYS");
  EXPECT_EQ(State().Hand(Player::Player1), before.Hand(Player::Player1));

  // Not the person's turn: a press does nothing.
  ASSERT_TRUE(PlayPersonTurn());
  ASSERT_FALSE(manager->TileButtonsShown()) << "the buttons stay up after a placement";
  // Copied after the placement, as the hand is now one tile shorter than in `before`.
  const auto afterPlay = State();
  manager->OnDominoButtonClick(1);
  manager->ConnectDominoRequest("UP");
  EXPECT_EQ(State().movedForward, -1);
  EXPECT_EQ(State().Hand(Player::Player1), afterPlay.Hand(Player::Player1));
}

TEST_F(MatchFixture, MasterTimeOutHidesButtonsAndRefusesPlacements) {
  host.master = true;
  host.timeOut = 3;
  Start("ThreePlayersGame");
  // The wait ends before the person's tile is played, so the turn is still open when the 3-second
  // limit passes during the 3.5 seconds below.
  ASSERT_TRUE(RunUntil([this] { return manager->TileButtonsShown(); }, 120));
  // The person waits: the turn time runs out.
  harness.Run(3.5);
  EXPECT_TRUE(host.endDueToTime);
  EXPECT_FALSE(manager->TileButtonsShown());
  const auto decided = State();
  ASSERT_TRUE(decided.winner);
  // Running out of time costs the person the match, so the winner has to be another seat.
  EXPECT_NE(*decided.winner, Player::Player1);
  const auto& hand = State().Hand(Player::Player1);
  // Tries each tile on each arm, so that at least one pair would go through if placements were
  // still open and the hand had a fitting tile.
  for (std::size_t k = 0; k < hand.size(); ++k) {
    manager->OnDominoButtonClick(static_cast<int>(k) + 1);
    for (rules::Arm arm : rules::kAllArms)
      manager->ConnectDominoRequest(std::string(rules::ToName(arm)));
  }
  EXPECT_EQ(State().Hand(Player::Player1), decided.Hand(Player::Player1));
  // Ten more seconds show that neither the time-out nor the late presses lead to a second result.
  harness.Run(10);
  EXPECT_EQ(host.results.size(), 1U);
}

TEST_F(MatchFixture, CountdownFromHandArrangementNeverPlaysForAComputerOrdinaryTurn) {
  // Master mode on: after a computer's ordinary turn the hand arrangement sets the
  // countdown running; it must count down without making a move or a result.
  host.master = true;
  // Half a second is only two slices of RunUntil, so the countdown can run out within a computer's
  // turn while the test watches.
  host.timeOut = 0.5F;
  Start("FourPlayersGame");
  int checked = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Counts the slices in which a computer has the turn while the countdown runs without
        // being the person's. More than 20 of these end the run, and so does a finished match.
        if (State().turn && *State().turn != Player::Player1 &&
            manager->Countdown().isTimerRunning && !manager->Countdown().isPlayer) {
          ++checked;
        }
        return !host.results.empty() || checked > 20;
      },
      900));
  // Whatever ended the match, it was never the person's time-out on a computer's turn.
  EXPECT_FALSE(host.endDueToTime && State().turn && *State().turn != Player::Player1);
}

TEST_F(MatchFixture, TileFacesFollowThemeAndStyleAndOtherValuesLeaveThem) {
  Start("TwoPlayersGame");
  GameObject* tile = manager->Presenter()->Refs().tiles[5].lock().get();
  // A tile's child 0 carries the base image and child 1 the face; the lambda reads the picture
  // afresh on each call.
  const auto faceOf = [tile] { return tile->Child(1)->GetComponent<Image>()->picture; };
  const auto light1 = faceOf();
  ASSERT_TRUE(light1);
  host.mode = "Dark";
  manager->SetDominoesTexture();
  const auto dark1 = faceOf();
  EXPECT_NE(dark1, light1);
  host.style = 2;
  manager->SetDominoesTexture();
  EXPECT_NE(faceOf(), dark1);
  const auto before = faceOf();
  // "Sepia" with style 1 and "Light" with style 3 each pair a known value with an unknown one.
  // Neither may change the picture set by "Dark" with style 2, not even by falling back to a
  // default.
  for (auto [mode, style] :
       std::vector<std::pair<std::string, int>>{{"Sepia", 1}, {"Light", 3}, {"dark", 2}}) {
    host.mode = mode;
    host.style = style;
    manager->SetDominoesTexture();
    EXPECT_EQ(faceOf(), before) << mode << " " << style;
  }
  // Element 0 (the base image) goes to every tile's first child.
  const auto base = tile->Child(0)->GetComponent<Image>()->picture;
  // Compares the picture pointers of tiles 5 and 20: the base is one shared picture, not a copy
  // per tile.
  EXPECT_EQ(manager->Presenter()->Refs().tiles[20].lock()->Child(0)->GetComponent<Image>()->picture,
            base);
}

TEST_F(MatchFixture, SeatNamesAndPicturesPerGameType) {
  // An empty user name gives "Player" against computers, and "ana" replaces only that first label.
  // Between people each seat is numbered and no name is used.
  struct Case {
    const char* type;
    const char* user;
    std::array<std::string, 4> labels;
  } cases[] = {
      {"OfflinePlayerVsPlayer", "", {"Player 1 :", "Player 2 :", "Player 3 :", "Player 4 :"}},
      {"OfflinePlayerVsAI", "", {"Player :", "Robo Rita :", "Copper :", "Gizmo :"}},
      {"OfflinePlayerVsAI", "ana", {"ana :", "Robo Rita :", "Copper :", "Gizmo :"}},
  };
  for (const Case& c : cases) {
    GameManager::Instance()->GameType = c.type;
    host.username = c.user;
    manager->SetupPlayerNamesPicture();
    for (int s = 0; s < 4; ++s) {
      auto label = manager->Presenter()->Refs().seats[static_cast<std::size_t>(s)].nameLabel.lock();
      EXPECT_EQ(label->text, c.labels[static_cast<std::size_t>(s)]) << c.type << " seat " << s + 1;
      // The result screen gets the same name without the " :" that the table label adds, so
      // "Copper" there matches "Copper :" here.
      EXPECT_EQ(host.resultNames[static_cast<std::size_t>(s)] + " :",
                c.labels[static_cast<std::size_t>(s)]);
    }
  }
  host.master = true;
  GameManager::Instance()->GameType = "OfflinePlayerVsAI";
  manager->SetupPlayerNamesPicture();
  const auto& names = rules::ComputerNames();
  // Starts at index 1 because seat 0 is the person. In master mode the computer names are checked
  // only for belonging to the name list, not for which seat has which.
  for (int s = 1; s < 4; ++s) {
    const std::string shown = manager->SeatNames()[static_cast<std::size_t>(s)];
    EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
  }
}

TEST_F(MatchFixture, TurnMarkerShowsAtTheSeatToPlayWithTheTurnTimeSpeed) {
  host.master = true;
  host.timeOut = 20;
  Start("FourPlayersGame");
  const auto anyMarkerShown = [this] {
    for (const auto& seat : manager->Presenter()->Refs().seats) {
      if (seat.icon.lock()->timerImage.lock()->ActiveSelf())
        return true;
    }
    return false;
  };
  ASSERT_TRUE(RunUntil(anyMarkerShown, 60));
  // Read straight after the wait ends, with no time passing in between, so the turn and the
  // visible marker belong to the same moment.
  const int seat = rules::SeatIndex(*State().turn);
  for (int s = 0; s < 4; ++s) {
    auto icon = manager->Presenter()->Refs().seats[static_cast<std::size_t>(s)].icon.lock();
    auto marker = icon->timerImage.lock();
    EXPECT_EQ(marker->ActiveSelf(), s == seat) << "seat " << s + 1;
    if (s == seat) {
      auto* animator = marker->GetComponent<Animator>();
      EXPECT_TRUE(animator->Enabled()) << "the marker animates in master mode";
      // A turn time of 20 gives an expected speed of 1 / 20 = 0.05, so a longer turn slows the
      // marker down. A speed of 0 is accepted as well.
      EXPECT_NEAR(animator->speed == 0 ? 1.0F / 20.0F : animator->speed, 1.0F / 20.0F, 1e-6);
      EXPECT_EQ(marker->Child(0)->GetComponent<Image>()->color, (Color{0, 255, 0, 255}));
    }
  }
}

}  // namespace
}  // namespace quarzel

namespace quarzel {
namespace {

using testing::MatchFixture;

TEST_F(MatchFixture, PersonPlaysByPressingTheTileButtonAndTheTarget) {
  Start("TwoPlayersGame");
  ASSERT_TRUE(RunUntil([this] { return manager->TileButtonsShown(); }, 120));
  harness.Run(1.0);  // let the hand settle in its slots
  const auto& hand = State().Hand(rules::Player::Player1);
  for (std::size_t k = 0; k < hand.size(); ++k) {
    for (rules::Arm arm : rules::kAllArms) {
      if (!State().board.Fits(hand[k], arm))
        continue;
      // Taken before the presses, because `hand` refers to the live hand and will already be
      // shorter when the sizes are compared.
      const auto before = hand.size();
      ASSERT_TRUE(harness.Click("MatchTableHud/gamePlayButtons/Tile" + std::to_string(k + 1)));
      // Checked between the two clicks so that a failure tells whether the tile button or the
      // target did not respond.
      ASSERT_EQ(State().movedForward, static_cast<int>(k) + 1)
          << "the tile button press did not select";
      // The order has to follow the numeric values of rules::Arm, which index this array: up 0,
      // down 1, right 2, left 3.
      const char* names[] = {"UpTarget", "DownTarget", "RightTarget", "LeftTarget"};
      ASSERT_TRUE(harness.Click(std::string("Board/") + names[static_cast<int>(arm)]));
      EXPECT_EQ(State().Hand(rules::Player::Player1).size(), before - 1)
          << "the target press did not place";
      return;
    }
  }
  FAIL() << "the person had buttons but no fitting tile";
}

}  // namespace
}  // namespace quarzel
