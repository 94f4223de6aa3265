/*
 * Checks the pieces of a seat's icon: how a picture is fitted into the avatar's box, and how the
 * emoji button, panel and bubble take turns. The first test needs only a bare engine and one
 * object, while the second clicks through a running two-seat match.
 */
#include <gtest/gtest.h>

#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/emoji.h"
#include "engine/presentation/player_icon.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "tests/engine_match/match_fixture.h"

namespace quarzel {
namespace {

using testing::MatchFixture;

TEST(DynamicImageTest, FitsThePictureInsideTheBoxKeepingItsShape) {
  Engine engine;
  GameObject& o = engine.CreateObject("avatarImage");
  o.AddComponent<Image>();
  auto& image = o.AddComponent<DynamicImage>();
  image.rectWidth = 100;
  image.rectHeight = 100;
  // The smaller of the two box-to-picture ratios scales both sides. 200x100 is halved to 100x50,
  // 100x400 shrinks to a quarter as 25x100, and 50x50 is enlarged to fill the box.
  struct Case {
    int w, h;
    Vec2 shown;
  } cases[] = {{200, 100, {100, 50}}, {100, 400, {25, 100}}, {50, 50, {100, 100}}};
  for (const Case& c : cases) {
    auto picture = std::make_shared<const Picture>(c.w, c.h);
    image.SetImage(picture);
    EXPECT_NEAR(o.transform.size.x, c.shown.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(o.transform.size.y, c.shown.y, 1e-3) << c.w << "x" << c.h;
    EXPECT_EQ(image.GetImage(), picture);
  }
  image.RemoveImage();
  EXPECT_EQ(o.transform.size, (Vec2{100, 100}));
  // After removal the object still has a picture, one pixel wide, instead of null, and its size is
  // the whole box again.
  EXPECT_EQ(image.GetImage()->Width(), 1);
}

TEST_F(MatchFixture, EmojiButtonOnSeatOneWorksOffline) {
  Start("TwoPlayersGame");
  harness.Run(0.5);
  ASSERT_TRUE(harness.Click("MatchTableHud/player1Icon"));
  GameObject* panel = engine.Find("MatchTableHud/EmojiPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->ActiveSelf()) << "the icon's emoji button opens the panel";
  ASSERT_TRUE(harness.Click("MatchTableHud/EmojiPanel/Emoji3"));
  // Picking an emoji closes the panel and opens the bubble in the same click.
  EXPECT_FALSE(panel->ActiveSelf());
  GameObject* bubble = engine.Find("MatchTableHud/player1Icon/Emoji/emojiMsg");
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->ActiveSelf());
  // While the bubble shows, the panel does not open again.
  harness.Click("MatchTableHud/player1Icon");
  EXPECT_FALSE(panel->ActiveSelf());
  harness.Run(2.1);
  EXPECT_FALSE(bubble->ActiveSelf()) << "the bubble closes after 2 seconds";
  harness.Click("MatchTableHud/player1Icon");
  EXPECT_TRUE(panel->ActiveSelf());
}

}  // namespace
}  // namespace quarzel
