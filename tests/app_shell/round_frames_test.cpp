#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/screens/leaderboard_element.h"
#include "app/screens/result_panel_view.h"
#include "app/ui/profile_card.h"
#include "engine/presentation/dynamic_image.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/harness.h"
#include "platform/engine/image.h"

namespace quarzel::test {
namespace {

const DrawItem* ItemAt(const DrawList& list, const std::string& path) {
  for (const DrawItem& item : list) {
    if (item.kind == DrawItem::Kind::Picture && item.path == path)
      return &item;
  }
  return nullptr;
}

// Each picture in a round frame is drawn cut to the frame's shape, and drawn as the very
// picture it was given (the screens compare pictures by object).
TEST(RoundFrames, CutTheirPicturesToTheFramesShape) {
  struct Case {
    const char* what;
    // Builds the frame under the canvas, shows `picture` in it and returns the path drawn.
    std::function<std::string(GameObject& canvas, const PicturePtr& picture)> show;
    float corner;  // the share of the shorter side the corners take
  };
  const Case cases[] = {
      {"the profile card's picture",
       [](GameObject& canvas, const PicturePtr& picture) {
         GameObject& panel = canvas.GetEngine().CreateObject("Panel", &canvas);
         ui::BuildProfileCard(panel, canvas).SetPicture(picture);
         return std::string("Canvas/Panel/AvatarButton/Avatar");
       },
       16.0F / 184.0F},  // the ground's 24 px corners inside its 8 px border, at 184 px
      {"a leaderboard row",
       [](GameObject& canvas, const PicturePtr& picture) {
         auto& row = LeaderboardElement::Create(canvas, "Row", {360, 640}, false);
         row.playerImage.lock()->GetComponent<DynamicImage>()->SetImage(picture);
         return std::string("Canvas/Row/Picture");
       },
       0.5F},
      {"a result row",
       [](GameObject& canvas, const PicturePtr& picture) {
         ResultPanelOptions options;
         options.pictures.fill(picture);
         ResultPanelView::Build(canvas, options).panel.lock()->SetActive(true);
         return std::string("Canvas/ResultPanel/Panel/Player1/Avatar");
       },
       0.5F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    Harness harness{engine};
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.transform.size = {720, 1280};
    const PicturePtr picture = std::make_shared<const Picture>(40, 40, Color{200, 120, 40, 255});
    const std::string path = c.show(canvas, picture);
    harness.Step();
    DrawList list;
    engine.BuildDrawList(list);
    const DrawItem* item = ItemAt(list, path);
    ASSERT_NE(item, nullptr) << path << " is not drawn";
    EXPECT_EQ(item->picture, picture);
    EXPECT_NEAR(item->maskCorner, c.corner, 1e-3);
  }
}

}  // namespace
}  // namespace quarzel::test
