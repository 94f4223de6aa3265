/*
 * Checks that a draw list leaves out what an opaque, full-canvas picture hides, and that a hidden
 * picture made on demand is not made at all. A shared scene stacks three pictures and counts how
 * often the lowest one is made, so each test can look at both the listed paths and that count. One
 * test hides the lowest picture and then moves it into view; the other weakens the backdrop in one
 * way at a time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/canvas.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"

namespace quarzel {
namespace {

PicturePtr Solid(std::uint8_t alpha) {
  return std::make_shared<const Picture>(8, 8, Color{10, 20, 30, alpha});
}

// A picture made on first draw under a full-screen backdrop, and one above it.
struct CoverScene {
  // Creation order is drawing order: Under, Cover, Above. Under and Cover are both centred at 360,
  // 640 with size 720 by 1280, so they span exactly the same area.
  CoverScene() {
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    under = &Add(canvas, "Under", {360, 640}, {720, 1280});
    under->GetComponent<Image>()->SetPictureSource([this] {
      ++made;
      return Solid(255);
    });
    cover = &Add(canvas, "Cover", {360, 640}, {720, 1280});
    cover->GetComponent<Image>()->picture = Solid(255);
    above = &Add(canvas, "Above", {360, 100}, {200, 80});
    above->GetComponent<Image>()->SetPictureSource([] { return Solid(128); });
  }
  GameObject& Add(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject& o = engine.CreateObject(name, &parent);
    o.transform.localPosition = {at.x, at.y, 0};
    o.transform.size = size;
    o.AddComponent<Image>();
    return o;
  }
  // Returns the paths in drawing order. Cover is exempt from the picture check because one case
  // draws it as a plain colour with no picture.
  std::vector<std::string> Drawn() {
    DrawList list;
    engine.BuildDrawList(list);
    std::vector<std::string> paths;
    for (const DrawItem& item : list) {
      paths.push_back(item.path);
      if (item.path != "Canvas/Cover") {
        EXPECT_TRUE(item.picture != nullptr) << item.path << ": a drawn item has its picture made";
      }
    }
    return paths;
  }

  Engine engine;
  GameObject* under = nullptr;
  GameObject* cover = nullptr;
  GameObject* above = nullptr;
  int made = 0;
};

TEST(DrawCover, WhatAnOpaqueBackdropHidesIsNeitherListedNorMade) {
  CoverScene scene;
  EXPECT_EQ(scene.Drawn(), (std::vector<std::string>{"Canvas/Cover", "Canvas/Above"}));
  EXPECT_EQ(scene.made, 0) << "the hidden picture is not made";
  // Moved so that it reaches past the backdrop, it shows (and is made).
  scene.under->transform.localPosition = {360, 1300, 0};
  // With its centre at 1300 and a height of 1280, Under now spans 660 to 1940, while the backdrop
  // stops at 1280.
  EXPECT_EQ(scene.Drawn(),
            (std::vector<std::string>{"Canvas/Under", "Canvas/Cover", "Canvas/Above"}));
  EXPECT_EQ(scene.made, 1);
}

TEST(DrawCover, ABackdropThatLetsAnythingThroughHidesNothing) {
  struct Case {
    const char* what;
    std::function<void(GameObject&)> change;
  };
  const Case cases[] = {
      {"a picture with a translucent pixel",
       [](GameObject& o) {
         auto picture = std::make_shared<Picture>(8, 8, Color{10, 20, 30, 255});
         // One pixel just short of full alpha, in the last corner, is enough to make the whole
         // picture count as see-through.
         picture->SetPixel(7, 7, Color{10, 20, 30, 254});
         o.GetComponent<Image>()->picture = picture;
       }},
      {"a translucent tint", [](GameObject& o) { o.GetComponent<Image>()->color.a = 200; }},
      {"a partial fill",
       [](GameObject& o) {
         o.GetComponent<Image>()->filled = true;
         o.GetComponent<Image>()->fillAmount = 0.5F;
       }},
      {"a turn", [](GameObject& o) { o.transform.localRotation = 10; }},
      {"smaller than the canvas",
       [](GameObject& o) {
         // Centred at 360, a width of 700 covers 10 to 710 and leaves a strip of 10 open on each
         // side.
         o.transform.size = {700, 1280};
       }},
      {"a plain colour, no picture",
       [](GameObject& o) { o.GetComponent<Image>()->picture = nullptr; }},
  };
  for (const Case& c : cases) {
    // A new scene for each case keeps earlier changes out and starts the count of made pictures at
    // zero.
    CoverScene fresh;
    c.change(*fresh.cover);
    EXPECT_EQ(fresh.Drawn(),
              (std::vector<std::string>{"Canvas/Under", "Canvas/Cover", "Canvas/Above"}))
        << c.what;
    EXPECT_EQ(fresh.made, 1) << c.what;
  }
}

}  // namespace
}  // namespace quarzel
