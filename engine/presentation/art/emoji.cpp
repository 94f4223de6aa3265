/*
 * Paints the emoji faces as layers of vector shapes and maps faces to names and indexes.
 * EmojiPicture puts down a shaded disc, adds the features chosen by its switch, lays a highlight
 * over them and turns the canvas into a picture. The helpers keep no state beyond the canvas they
 * are given, and since fills are source-over, the order of calls decides what covers what.
 * Coordinates are written for a 128 by 128 canvas with y pointing down, so changing kEmojiSize
 * alone would not scale the drawings.
 */
#include "engine/presentation/art/emoji.h"

#include <memory>

#include "engine/presentation/art/canvas.h"

namespace quarzel::art {

namespace {

constexpr Point kCentre{64, 64};
// Spans 7 to 121 on both axes, which leaves a margin for the shadow that Face shifts down by 3.
constexpr float kFaceRadius = 57.0F;
// Hex is not constexpr, so this colour and kMouth are filled in at start-up; drawing an emoji from
// another file's static initialiser could read them too early.
const ColorF kFeature = ColorF::Hex(0x5B3410);
const ColorF kMouth = ColorF::Hex(0x6E2612);

constexpr Point kLeftEye{45, 52};
constexpr Point kRightEye{83, 52};

void Face(Canvas& canvas, ColorF centre, ColorF edge, ColorF rim) {
  canvas.Shadow(Shape::Circle(kCentre, kFaceRadius), 0, 3, 6, ColorF{0, 0, 0, 0.25F});
  canvas.Fill(Shape::Circle(kCentre, kFaceRadius),
              Paint::Radial(Point{54, 40}, kFaceRadius * 1.6F, centre, edge));
  canvas.Fill(Shape::Circle(kCentre, kFaceRadius - 1.0F).Outline(2.5F), rim);
}

void YellowFace(Canvas& canvas) {
  Face(canvas, ColorF::Hex(0xFFE978), ColorF::Hex(0xF5A800), ColorF::Hex(0xD08600));
}

void Shine(Canvas& canvas) {
  canvas.Fill(Shape::Ellipse(Point{44, 26}, 16, 7), ColorF{1, 1, 1, 0.45F}, 5.0F);
}

// `dy` moves the eye and its glint together. The glint sits up and to the left in both eyes, so
// the light seems to come from one side; its place and size scale with the radii.
void OvalEyes(Canvas& canvas, float rx = 6.5F, float ry = 9.5F, float dy = 0.0F) {
  for (const Point eye : {kLeftEye, kRightEye}) {
    canvas.Fill(Shape::Ellipse(Point{eye.x, eye.y + dy}, rx, ry), kFeature);
    canvas.Fill(Shape::Circle(Point{eye.x - rx * 0.3F, eye.y + dy - ry * 0.4F}, rx * 0.35F),
                ColorF{1, 1, 1, 0.8F});
  }
}

// Happy closed eyes, like "^ ^".
void ClosedHappyEye(Canvas& canvas, Point eye) {
  // Starting at -65 and sweeping 130 centres the arc on 0 degrees, which is straight up, so the
  // eye is a bow with its ends down.
  canvas.Fill(Shape::Arc(Point{eye.x, eye.y + 6}, 9, -65, 130, 4.5F), kFeature);
}

// Sleeping closed eyes, like "u u".
void ClosedSleepyEye(Canvas& canvas, Point eye) {
  // 115 plus half of 130 is 180, straight down: the same bow turned over.
  canvas.Fill(Shape::Arc(Point{eye.x, eye.y - 4}, 9, 115, 130, 4.0F), kFeature);
}

void Smile(Canvas& canvas, float radius = 30.0F, float width = 5.5F) {
  canvas.Fill(Shape::Arc(Point{64, 60}, radius, 122, 116, width), kMouth);
}

// An open laughing mouth: a half disc with teeth and tongue.
void OpenMouth(Canvas& canvas, float top, float radius) {
  // The rectangle keeps the lower half of the disc. Teeth and tongue are both intersected with
  // this shape, so they can be drawn oversized: with radius 30 the tongue alone would reach about
  // 9 pixels below the mouth.
  const Shape mouth = Shape::Circle(Point{64, top}, radius)
                          .Intersect(Shape::RoundedRect(Box{0, top, 128, 128}, 0))
                          .Offset(0.5F);
  canvas.Fill(mouth, kMouth);
  canvas.Fill(Shape::RoundedRect(Box{64 - radius, top - 2, 64 + radius, top + radius * 0.28F}, 3)
                  .Intersect(mouth),
              ColorF::Hex(0xFFFFFF));
  canvas.Fill(Shape::Ellipse(Point{64, top + radius * 0.95F}, radius * 0.55F, radius * 0.38F)
                  .Intersect(mouth),
              ColorF::Hex(0xF06A7A));
}

void Brow(Canvas& canvas, Point a, Point b) {
  canvas.Fill(Shape::Line(a, b, 4.5F), kFeature);
}

void Tear(Canvas& canvas, Point top, float size) {
  // The triangle's base corners lie inside the circle, so they do not stick out: at their height
  // the circle is about 0.59 of `size` wide to each side, the corners 0.56.
  const Shape drop = Shape::Circle(Point{top.x, top.y + size}, size * 0.62F)
                         .Union(Shape::Polygon({Point{top.x, top.y - size * 0.4F},
                                                Point{top.x + size * 0.56F, top.y + size * 0.8F},
                                                Point{top.x - size * 0.56F, top.y + size * 0.8F}}));
  canvas.Fill(drop, Paint::Linear(top, ColorF::Hex(0xBFE8FF), Point{top.x, top.y + size * 1.6F},
                                  ColorF::Hex(0x3A9BE8)));
}

void Letter(Canvas& canvas, Point at, float size, ColorF colour) {
  // A "Z": top bar, diagonal, bottom bar.
  const float w = size * 0.6F;
  // The strokes overlap at the corners, which stays invisible only while `colour` is opaque.
  canvas.Fill(Shape::Line(at, Point{at.x + w, at.y}, size * 0.16F), colour);
  canvas.Fill(Shape::Line(Point{at.x + w, at.y}, Point{at.x, at.y + size * 0.7F}, size * 0.16F),
              colour);
  canvas.Fill(Shape::Line(Point{at.x, at.y + size * 0.7F}, Point{at.x + w, at.y + size * 0.7F},
                          size * 0.16F),
              colour);
}

}  // namespace

std::string ToName(EmojiFace face) {
  // In enum order, because the enum value is the index. A larger kEmojiCount needs a name here
  // too: a missing entry would be a null pointer.
  static const char* const kNames[kEmojiCount] = {"Smile",  "Laugh",     "Wink",    "Love",
                                                  "Cool",   "Surprised", "Sad",     "Angry",
                                                  "Tongue", "Sleepy",    "Neutral", "StarStruck"};
  const int index = static_cast<int>(face);
  return index >= 0 && index < kEmojiCount ? kNames[index] : "Smile";
}

std::optional<EmojiFace> EmojiFaceFromName(std::string_view name) {
  for (int i = 0; i < kEmojiCount; ++i) {
    const auto face = static_cast<EmojiFace>(i);
    // An exact, case-sensitive match, so "smile" finds nothing.
    if (ToName(face) == name) {
      return face;
    }
  }
  return std::nullopt;
}

EmojiFace EmojiFaceFromIndex(int index) {
  return index >= 0 && index < kEmojiCount ? static_cast<EmojiFace>(index) : EmojiFace::Smile;
}

Picture EmojiPicture(EmojiFace face) {
  Canvas canvas(kEmojiSize, kEmojiSize);
  if (face == EmojiFace::Angry) {
    Face(canvas, ColorF::Hex(0xFFB36B), ColorF::Hex(0xE2452B), ColorF::Hex(0xB3301C));
  } else {
    YellowFace(canvas);
  }
  // A value outside the enum matches no case and yields a plain yellow face, which ToName then
  // labels as Smile.
  switch (face) {
    case EmojiFace::Smile:
      OvalEyes(canvas);
      Smile(canvas);
      canvas.Fill(Shape::Ellipse(Point{30, 78}, 9, 5), ColorF::Hex(0xFF6F61, 0.35F), 4.0F);
      canvas.Fill(Shape::Ellipse(Point{98, 78}, 9, 5), ColorF::Hex(0xFF6F61, 0.35F), 4.0F);
      break;
    case EmojiFace::Laugh:
      ClosedHappyEye(canvas, kLeftEye);
      ClosedHappyEye(canvas, kRightEye);
      OpenMouth(canvas, 72, 30);
      Tear(canvas, Point{24, 60}, 9);
      Tear(canvas, Point{104, 60}, 9);
      break;
    case EmojiFace::Wink:
      OvalEyes(canvas);
      // Cover the right eye with skin and draw it shut.
      canvas.Fill(Shape::Ellipse(kRightEye, 9, 12), ColorF::Hex(0xFDD54A));
      // Has to follow the patch, whose radii of 9 and 12 exceed those of the open eye by 2.5
      // pixels on each axis.
      ClosedHappyEye(canvas, kRightEye);
      canvas.Fill(Shape::Arc(Point{68, 58}, 28, 115, 110, 5.5F), kMouth);
      break;
    case EmojiFace::Love:
      for (const Point eye : {kLeftEye, kRightEye}) {
        canvas.Fill(Shape::Heart(Point{eye.x, eye.y + 2}, 28),
                    Paint::Linear(Point{eye.x, eye.y - 12}, ColorF::Hex(0xFF6B81),
                                  Point{eye.x, eye.y + 14}, ColorF::Hex(0xD61F45)));
      }
      Smile(canvas);
      break;
    case EmojiFace::Cool: {
      const ColorF glass = ColorF::Hex(0x1C1F26);
      // The bar joins the lenses and sticks out as temples. It has their opaque colour, so the
      // overlap does not show.
      canvas.Fill(Shape::Line(Point{16, 48}, Point{112, 48}, 5), glass);
      for (const Point eye : {kLeftEye, kRightEye}) {
        const Shape lens = Shape::RoundedRect(Box{eye.x - 19, 42, eye.x + 19, 66}, 10);
        canvas.Fill(lens, glass);
        canvas.Fill(Shape::Line(Point{eye.x - 10, 47}, Point{eye.x - 3, 47}, 3),
                    ColorF{1, 1, 1, 0.55F});
      }
      canvas.Fill(Shape::Arc(Point{70, 68}, 22, 120, 95, 5.5F), kMouth);
      break;
    }
    case EmojiFace::Surprised:
      Brow(canvas, Point{35, 30}, Point{52, 27});
      Brow(canvas, Point{76, 27}, Point{93, 30});
      OvalEyes(canvas, 7.5F, 11.0F);
      canvas.Fill(Shape::Ellipse(Point{64, 92}, 12, 15), kMouth);
      canvas.Fill(Shape::Ellipse(Point{64, 98}, 7, 6), ColorF::Hex(0xC7475A));
      break;
    case EmojiFace::Sad:
      Brow(canvas, Point{34, 40}, Point{52, 34});
      Brow(canvas, Point{76, 34}, Point{94, 40});
      OvalEyes(canvas, 6.5F, 8.5F, 4.0F);
      // Centred on 0 degrees, above its centre at y 112, so the arc peaks at y 88 and reads as a
      // frown.
      canvas.Fill(Shape::Arc(Point{64, 112}, 24, -48, 96, 5.5F), kMouth);
      Tear(canvas, Point{86, 68}, 9);
      break;
    case EmojiFace::Angry:
      Brow(canvas, Point{30, 36}, Point{54, 46});
      Brow(canvas, Point{98, 36}, Point{74, 46});
      OvalEyes(canvas, 6.5F, 8.0F, 4.0F);
      canvas.Fill(Shape::Arc(Point{64, 118}, 28, -40, 80, 6.0F), ColorF::Hex(0x5A1408));
      break;
    case EmojiFace::Tongue:
      OvalEyes(canvas);
      canvas.Fill(Shape::Ellipse(Point{72, 98}, 13, 16)
                      .Intersect(Shape::RoundedRect(Box{0, 80, 128, 128}, 0)),
                  Paint::Linear(Point{72, 82}, ColorF::Hex(0xFF8A9A), Point{72, 114},
                                ColorF::Hex(0xE0405A)));
      canvas.Fill(Shape::Line(Point{72, 86}, Point{72, 102}, 2.0F), ColorF::Hex(0xC02A45, 0.7F));
      // Comes after the tongue so that the lip crosses its upper end.
      Smile(canvas, 28.0F, 6.0F);
      break;
    case EmojiFace::Sleepy:
      ClosedSleepyEye(canvas, Point{kLeftEye.x, kLeftEye.y + 8});
      ClosedSleepyEye(canvas, Point{kRightEye.x, kRightEye.y + 8});
      canvas.Fill(Shape::Ellipse(Point{64, 92}, 7, 8), kMouth);
      Letter(canvas, Point{88, 12}, 22, ColorF::Hex(0x4A7BD8));
      Letter(canvas, Point{108, 4}, 14, ColorF::Hex(0x4A7BD8));
      break;
    case EmojiFace::Neutral:
      OvalEyes(canvas);
      canvas.Fill(Shape::Line(Point{44, 90}, Point{84, 90}, 6), kMouth);
      break;
    case EmojiFace::StarStruck:
      for (const Point eye : {kLeftEye, kRightEye}) {
        // The same star grown by 1.5 pixels lies underneath and shows as a border.
        canvas.Fill(Shape::Star(Point{eye.x, eye.y + 2}, 15, 6.5F, 5).Offset(1.5F),
                    ColorF::Hex(0xD9731A));
        canvas.Fill(Shape::Star(Point{eye.x, eye.y + 2}, 15, 6.5F, 5), ColorF::Hex(0xFFF4B0));
      }
      OpenMouth(canvas, 74, 28);
      break;
  }
  Shine(canvas);
  return canvas.ToPicture("Emoji" + ToName(face));
}

std::vector<PicturePtr> EmojiSet() {
  std::vector<PicturePtr> set;
  set.reserve(kEmojiCount);
  for (int i = 0; i < kEmojiCount; ++i) {
    // Rendered anew on each call; nothing is cached here.
    set.push_back(std::make_shared<const Picture>(EmojiPicture(static_cast<EmojiFace>(i))));
  }
  return set;
}

}  // namespace quarzel::art
