/*
 * Checks the win percentage arithmetic on its own, then the profile card as a player would see it.
 * The fixture builds the card into a small scene and steps the harness once, so each card test
 * starts from a fresh engine. Tests push figures or a picture through the card, then read the
 * result back from the scene objects it points to. The enlarged picture is animated, so its test
 * also has to let time run between a request and the check.
 */
#include "app/ui/profile_card.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/presentation/dynamic_image.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/text.h"

namespace quarzel::test {
namespace {

// The ties tell the rounding rules apart: half-up would turn 12.5 into 13, and cutting off the
// fraction would turn 37.5 into 37.
TEST(WinPercentage, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    int wins;
    int games;
    int percent;
    const char* text;
  } const cases[] = {
      {1, 8, 12, "12%"},  // 12.5 -> 12
      {3, 8, 38, "38%"},  // 37.5 -> 38
      {5, 8, 62, "62%"},  // 62.5 -> 62
      {7, 8, 88, "88%"},  // 87.5 -> 88
      {1, 200, 0, "0%"},  // 0.5 -> 0
      {3, 200, 2, "2%"},  // 1.5 -> 2
      {1, 3, 33, "33%"},  // below the half
      {2, 3, 67, "67%"},  // above the half
      {2, 4, 50, "50%"}, {4, 4, 100, "100%"},
      {0, 0, 0, "0%"},  // no games
      {3, 0, 0, "0%"},  // a damaged record with wins and no games
      {0, 7, 0, "0%"},   {INT_MAX, INT_MAX, 100, "100%"},  // no overflow in wins x 100
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::WinPercentage(c.wins, c.games), c.percent) << c.wins << "/" << c.games;
    EXPECT_EQ(ui::WinPercentageText(c.wins, c.games), c.text) << c.wins << "/" << c.games;
  }
}

class ProfileCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& screen = engine.CreateObject("Screen");
    screen.transform.size = {720, 1280};
    GameObject& panel = engine.CreateObject("Panel", &screen);
    card = ui::BuildProfileCard(panel, screen);
    harness.Step();
  }
  std::string TextOf(const std::weak_ptr<GameObject>& o) {
    // The text is returned as a copy, so it outlives the temporary lock. The object must still
    // exist and carry a Text, since neither pointer is checked.
    return o.lock()->GetComponent<Text>()->text;
  }
  bool FrameShown() { return engine.Find("Screen/AvatarPicturePanel/Frame")->ActiveInHierarchy(); }

  // Declared before the harness, which is constructed from it and is destroyed first.
  Engine engine;
  Harness harness{engine};
  ui::ProfileCard card;
};

TEST_F(ProfileCardTest, ShowsTheFiguresWithDerivedLossesAndPercentage) {
  // Losses are not passed in: 8 games less 3 wins gives 5, and 37.5 percent rounds to 38.
  card.SetFigures({"ana maria", "Ana@Example.org", 8, 3});
  EXPECT_EQ(TextOf(card.usernameText), "ANA MARIA");
  EXPECT_EQ(TextOf(card.emailText), "Ana@Example.org");
  EXPECT_EQ(TextOf(card.totalGamesPlayedText), "8");
  EXPECT_EQ(TextOf(card.winsText), "3");
  EXPECT_EQ(TextOf(card.lossesText), "5");
  EXPECT_EQ(TextOf(card.winPercentageText), "38%");
  // Empty figures must replace the earlier ones, and zero games must not end in a division by
  // zero.
  card.SetFigures({});
  EXPECT_EQ(TextOf(card.winPercentageText), "0%");
  EXPECT_EQ(TextOf(card.lossesText), "0");
}

// Another player's profile comes without an address: no e-mail line, empty or not, and
// the next profile that has one shows it again.
TEST_F(ProfileCardTest, AProfileWithoutAnAddressHasNoEmailLine) {
  const auto emailShown = [&] { return card.emailText.lock()->ActiveInHierarchy(); };
  card.SetFigures({"ana", "ana@example.org", 2, 1});
  EXPECT_TRUE(emailShown());
  card.SetFigures({"bob", "", 4, 3});
  EXPECT_FALSE(emailShown());
  EXPECT_EQ(TextOf(card.emailText), "") << "no address of the profile shown before";
  EXPECT_EQ(TextOf(card.usernameText), "BOB");
  EXPECT_EQ(TextOf(card.winPercentageText), "75%");
  card.SetFigures({"ana", "ana@example.org", 2, 1});
  EXPECT_TRUE(emailShown());
  EXPECT_EQ(TextOf(card.emailText), "ana@example.org");
}

TEST_F(ProfileCardTest, PutsOnePictureOnBothImagesFittedToTheirBoxes) {
  auto wide = std::make_shared<Picture>(400, 100, Color{10, 20, 30, 255});
  card.SetPicture(wide);
  EXPECT_EQ(card.Picture(), wide);
  auto large = card.avatarImage.lock()->GetComponent<DynamicImage>();
  EXPECT_EQ(large->GetImage(), wide);
  // Only the proportion is checked, 400 / 100 = 4, so the box itself may change size.
  const Vec2 small = card.profileAvatarImage.lock()->transform.size;
  EXPECT_FLOAT_EQ(small.x / small.y, 4.0F);
}

TEST_F(ProfileCardTest, EnlargedPictureOpensAndClosesOnItsTriggers) {
  EXPECT_FALSE(FrameShown());
  card.OpenEnlargedPicture();
  harness.Run(0.5);
  EXPECT_TRUE(FrameShown());
  EXPECT_TRUE(card.EnlargedPictureOpen());
  // The close trigger wins over a forward left set by an earlier press.
  card.CloseEnlargedPicture();
  // Checked before any time runs, so the close call itself must have cleared the trigger.
  EXPECT_FALSE(card.AvatarAnimator()->IsTriggerSet("forward"));
  harness.Run(0.5);
  EXPECT_FALSE(FrameShown());
  card.OpenEnlargedPicture();
  harness.Run(0.5);
  // Unlike closing, hiding takes effect at once: no time runs before the check.
  card.HideEnlargedPicture();
  EXPECT_FALSE(FrameShown());
}

}  // namespace
}  // namespace quarzel::test
