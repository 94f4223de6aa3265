/*
 * Draws the robot portraits and the neutral avatar on 256 pixel square canvases, back to front
 * with source-over fills. Each robot starts with Backdrop, stacks its body, head and face, and
 * ends with Frame, which cuts the whole drawing to a circle and adds the rim. That order matters:
 * parts painted after Frame would escape the cut, and antennas and ears are painted before the
 * head so that it hides their inner ends. Coordinates are mostly literal pixels with y down, so
 * they are tied to kSeatPictureSize.
 */
#include "engine/presentation/art/seat_pictures.h"

#include <string>

#include "engine/presentation/art/canvas.h"

namespace quarzel::art {

namespace {

constexpr float kS = static_cast<float>(kSeatPictureSize);
constexpr Point kCentre{kS * 0.5F, kS * 0.5F};
// 126, two pixels short of the canvas edge, which gives the antialiased outline room.
constexpr float kRadius = kS * 0.5F - 2.0F;

void Backdrop(Canvas& canvas, ColorF inner, ColorF outer) {
  // The gradient starts 50 pixels above the middle and spans 1.4 * 126 = 176.4, so the outer
  // colour is reached just at the bottom of the disc, 176 pixels away.
  canvas.Fill(Shape::Circle(kCentre, kRadius),
              Paint::Radial(Point{kCentre.x, kCentre.y - 50}, kRadius * 1.4F, inner, outer));
}

// Keeps everything inside the round frame and draws its rim.
void Frame(Canvas& canvas, ColorF rim) {
  // Clip works on what is already drawn, so it comes after the body, which runs past the circle,
  // and before the rim.
  canvas.Clip(Shape::Circle(kCentre, kRadius));
  // Centred on radius 123 and 6 wide, the ring covers 120 to 126 and ends where the clip does.
  canvas.Fill(Shape::Circle(kCentre, kRadius - 3.0F).Outline(6.0F), rim);
}

void Bolt(Canvas& canvas, Point p) {
  canvas.Fill(Shape::Circle(p, 7.0F), ColorF::Hex(0x8A97A6));
  canvas.Fill(Shape::Circle(p, 4.0F), ColorF::Hex(0xC9D3DE));
}

// Seat 2: a round-eyed blue robot with an antenna.
Picture Robot2() {
  Canvas canvas(kSeatPictureSize, kSeatPictureSize);
  Backdrop(canvas, ColorF::Hex(0x7FDCCB), ColorF::Hex(0x1F8F86));
  const ColorF metal = ColorF::Hex(0xDCE6F0);
  const ColorF metalDark = ColorF::Hex(0x9AACBF);
  // Neck and shoulders.
  canvas.Fill(Shape::RoundedRect(Box{104, 178, 152, 210}, 6), metalDark);
  // Both gradient points have x 0, so the colour depends on y alone. The box runs past the canvas
  // to y 290, leaving the round frame to cut the lower end.
  canvas.Fill(
      Shape::RoundedRect(Box{52, 200, 204, 290}, 40),
      Paint::Linear(Point{0, 200}, ColorF::Hex(0x3C6E9E), Point{0, 260}, ColorF::Hex(0x2A5078)));
  // Antenna.
  canvas.Fill(Shape::Line(Point{128, 60}, Point{128, 34}, 6), metalDark);
  canvas.Fill(Shape::Circle(Point{128, 30}, 11),
              Paint::Radial(Point{124, 26}, 14, ColorF::Hex(0xFF8A8A), ColorF::Hex(0xD92B3A)));
  // Head.
  const Shape head = Shape::RoundedRect(Box{58, 58, 198, 186}, 34);
  // The shadow has to precede the head's own fill, which covers all of it but the part that spills
  // out.
  canvas.Shadow(head, 0, 6, 10, ColorF{0, 0, 0, 0.25F});
  canvas.Fill(head, Paint::Linear(Point{0, 58}, metal, Point{0, 186}, metalDark));
  Bolt(canvas, Point{52, 122});
  Bolt(canvas, Point{204, 122});
  // Face plate with two glowing round eyes and a smile.
  const Shape plate = Shape::RoundedRect(Box{74, 80, 182, 164}, 22);
  canvas.Fill(plate, ColorF::Hex(0x1B2635));
  for (const float x : {102.0F, 154.0F}) {
    // A ramp of 10 pixels turns this disc into a halo; the sharp eye goes on top.
    canvas.Fill(Shape::Circle(Point{x, 112}, 16), ColorF::Hex(0x4FF0FF, 0.35F), 10.0F);
    canvas.Fill(Shape::Circle(Point{x, 112}, 12),
                Paint::Radial(Point{x - 3, 108}, 14, ColorF::Hex(0xE6FEFF), ColorF::Hex(0x34D8F0)));
  }
  canvas.Fill(Shape::Arc(Point{128, 122}, 24, 125, 110, 6), ColorF::Hex(0x4FF0FF));
  Frame(canvas, ColorF::Hex(0xFFFFFF, 0.9F));
  return canvas.ToPicture("ComputerSeat2");
}

// Seat 3: an orange dome robot with one wide visor.
Picture Robot3() {
  Canvas canvas(kSeatPictureSize, kSeatPictureSize);
  Backdrop(canvas, ColorF::Hex(0xBDE6FF), ColorF::Hex(0x3F86D6));
  const ColorF shell = ColorF::Hex(0xFFB347);
  const ColorF shellDark = ColorF::Hex(0xC8661E);
  canvas.Fill(
      Shape::RoundedRect(Box{48, 204, 208, 300}, 44),
      Paint::Linear(Point{0, 204}, ColorF::Hex(0x6C4AB6), Point{0, 260}, ColorF::Hex(0x4B2F8C)));
  // Two short antennae.
  canvas.Fill(Shape::Line(Point{92, 70}, Point{78, 42}, 5), shellDark);
  // Both stems start at y 70, inside the dome, whose edge there is near y 63, so the head drawn
  // later hides their feet.
  canvas.Fill(Shape::Line(Point{164, 70}, Point{178, 42}, 5), shellDark);
  canvas.Fill(Shape::Circle(Point{77, 39}, 8), ColorF::Hex(0xFFF07A));
  canvas.Fill(Shape::Circle(Point{179, 39}, 8), ColorF::Hex(0xFFF07A));
  // Dome head: a circle over a flat chin.
  const Shape head =
      Shape::Circle(Point{128, 128}, 74).Intersect(Shape::RoundedRect(Box{40, 40, 216, 196}, 30));
  canvas.Shadow(head, 0, 6, 10, ColorF{0, 0, 0, 0.25F});
  // Lighter(0.35F) moves each channel 35% of the way to white: blue 71 becomes about 135, while
  // red is already full.
  canvas.Fill(head, Paint::Radial(Point{110, 90}, 110, shell.Lighter(0.35F), shellDark));
  // The visor band with two bright pupils.
  const Shape visor = Shape::RoundedRect(Box{70, 100, 186, 140}, 20);
  canvas.Fill(visor, ColorF::Hex(0x2B1B3D));
  canvas.Fill(Shape::Ellipse(Point{106, 120}, 11, 13), ColorF::Hex(0x9CFF8F));
  canvas.Fill(Shape::Ellipse(Point{150, 120}, 11, 13), ColorF::Hex(0x9CFF8F));
  canvas.Fill(Shape::Circle(Point{103, 115}, 3.5F), ColorF{1, 1, 1, 0.9F});
  canvas.Fill(Shape::Circle(Point{147, 115}, 3.5F), ColorF{1, 1, 1, 0.9F});
  canvas.Fill(Shape::Ellipse(Point{100, 74}, 22, 9), ColorF{1, 1, 1, 0.35F}, 4.0F);
  // A grille mouth.
  canvas.Fill(Shape::RoundedRect(Box{100, 156, 156, 176}, 8), ColorF::Hex(0x7A3A12));
  for (const float x : {114.0F, 128.0F, 142.0F}) {
    canvas.Fill(Shape::Line(Point{x, 158}, Point{x, 174}, 2.5F), shell.Lighter(0.2F));
  }
  Frame(canvas, ColorF::Hex(0xFFFFFF, 0.9F));
  return canvas.ToPicture("ComputerSeat3");
}

// Seat 4: a purple square robot with square eyes and rosy cheeks.
Picture Robot4() {
  Canvas canvas(kSeatPictureSize, kSeatPictureSize);
  Backdrop(canvas, ColorF::Hex(0xC9B6FF), ColorF::Hex(0x5B3FB8));
  const ColorF body = ColorF::Hex(0x8DE3A6);
  const ColorF bodyDark = ColorF::Hex(0x3E9E63);
  canvas.Fill(
      Shape::RoundedRect(Box{44, 206, 212, 300}, 40),
      Paint::Linear(Point{0, 206}, ColorF::Hex(0xF2F2F2), Point{0, 256}, ColorF::Hex(0xBFC6CE)));
  // Ear discs.
  canvas.Fill(Shape::Circle(Point{48, 126}, 16), bodyDark);
  // The head spans x 54 to 202, so it later covers the inner part of both discs.
  canvas.Fill(Shape::Circle(Point{208, 126}, 16), bodyDark);
  canvas.Fill(Shape::Line(Point{48, 126}, Point{36, 90}, 4), bodyDark);
  canvas.Fill(Shape::Circle(Point{35, 86}, 6), ColorF::Hex(0xFF6FA0));
  const Shape head = Shape::RoundedRect(Box{54, 64, 202, 192}, 22);
  canvas.Shadow(head, 0, 6, 10, ColorF{0, 0, 0, 0.25F});
  canvas.Fill(head, Paint::Linear(Point{0, 64}, body.Lighter(0.2F), Point{0, 192}, bodyDark));
  // Square eyes with a blink of light.
  for (const float x : {98.0F, 158.0F}) {
    canvas.Fill(Shape::RoundedRect(Box{x - 17, 96, x + 17, 130}, 7), ColorF::Hex(0x1E2A22));
    canvas.Fill(Shape::RoundedRect(Box{x - 9, 104, x + 3, 116}, 3), ColorF{1, 1, 1, 0.9F});
  }
  canvas.Fill(Shape::Ellipse(Point{78, 148}, 12, 7), ColorF::Hex(0xFF7FA8, 0.7F), 4.0F);
  canvas.Fill(Shape::Ellipse(Point{178, 148}, 12, 7), ColorF::Hex(0xFF7FA8, 0.7F), 4.0F);
  // 115 plus half of 130 points straight down, which puts the lowest point of the smile on the
  // centre line.
  canvas.Fill(Shape::Arc(Point{128, 138}, 22, 115, 130, 7), ColorF::Hex(0x1E2A22));
  // Screws on the forehead.
  Bolt(canvas, Point{80, 80});
  Bolt(canvas, Point{176, 80});
  Frame(canvas, ColorF::Hex(0xFFFFFF, 0.9F));
  return canvas.ToPicture("ComputerSeat4");
}

}  // namespace

Picture ComputerSeatPicture(int seat) {
  switch (seat) {
    case 3:
      return Robot3();
    case 4:
      return Robot4();
    default:
      return Robot2();
  }
}

// Square and opaque, unlike the seat pictures: it is every new account's uploaded picture,
// and the upload format keeps no transparency, so see-through corners would come back as
// a frame of another colour.
Picture DefaultAvatar() {
  Canvas canvas(kSeatPictureSize, kSeatPictureSize);
  const float size = static_cast<float>(kSeatPictureSize);
  // The lower corners lie about 219 pixels from the gradient's start, past its radius of 201.6, so
  // they hold the end colour.
  canvas.Fill(Shape::RoundedRect(Box{0, 0, size, size}, 0),
              Paint::Radial(Point{kCentre.x, kCentre.y - 50}, kRadius * 1.6F,
                            ColorF::Hex(0xC4CCD6), ColorF::Hex(0x8391A3)));
  canvas.Clip(Shape::RoundedRect(Box{0, 0, size, size}, 0));
  const ColorF figure = ColorF::Hex(0xF4F6F9);
  // The head ends at y 150 and the shoulders begin at y 164; the strip of backdrop between them
  // sets the two apart. The shoulders' ellipse runs off the bottom.
  canvas.Fill(Shape::Circle(Point{128, 104}, 46), figure);
  canvas.Fill(Shape::Ellipse(Point{128, 250}, 92, 86).Subtract(Shape::Circle(Point{128, 104}, 54)),
              figure);
  return canvas.ToPicture("DefaultAvatar");
}

}  // namespace quarzel::art
