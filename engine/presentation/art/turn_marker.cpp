/*
 * Builds the countdown ring images on square canvases of one size, with a centre and ring radius
 * shared by all, so the pieces line up when laid over each other. One function makes the five full
 * pieces; the other cuts the ring down to the time left.
 */
#include "engine/presentation/art/turn_marker.h"

#include <algorithm>
#include <memory>

#include "engine/presentation/art/canvas.h"

namespace quarzel::art {

namespace {

constexpr Point kCentre{kTurnMarkerSize * 0.5F, kTurnMarkerSize * 0.5F};
const ColorF kWhite{1, 1, 1, 1};

PicturePtr Make(const Canvas& canvas, const char* name) {
  return std::make_shared<const Picture>(canvas.ToPicture(name));
}

}  // namespace

std::array<PicturePtr, 5> TurnMarkerPieces() {
  const float r = kTurnMarkerRingRadius;
  const float w = kTurnMarkerRingWidth;
  Canvas track(kTurnMarkerSize, kTurnMarkerSize);
  track.Fill(Shape::Arc(kCentre, r, 0, 360, w), kWhite.WithAlpha(0.28F));

  Canvas fill(kTurnMarkerSize, kTurnMarkerSize);
  fill.Fill(Shape::Arc(kCentre, r, 0, 360, w),
            Paint::Linear(Point{0, kCentre.y - r}, kWhite, Point{0, kCentre.y + r},
                          ColorF{0.86F, 0.86F, 0.86F, 1}));

  Canvas glow(kTurnMarkerSize, kTurnMarkerSize);
  glow.Fill(Shape::Arc(kCentre, r, 0, 360, w + 4), kWhite.WithAlpha(0.45F), 12.0F);

  Canvas rim(kTurnMarkerSize, kTurnMarkerSize);
  // r plus and minus w / 2 gives 94.5 and 81.5, the outer and inner edges of the ring.
  rim.Fill(Shape::Circle(kCentre, r + w * 0.5F).Outline(1.6F), kWhite.WithAlpha(0.85F));
  rim.Fill(Shape::Circle(kCentre, r - w * 0.5F).Outline(1.6F), kWhite.WithAlpha(0.85F));

  Canvas start(kTurnMarkerSize, kTurnMarkerSize);
  start.Fill(Shape::Circle(Point{kCentre.x, kCentre.y - r}, w * 0.62F), kWhite);
  start.Fill(Shape::Circle(Point{kCentre.x, kCentre.y - r}, w * 0.62F).Outline(1.5F),
             ColorF{0.55F, 0.55F, 0.55F, 1});

  // Pieces are told apart by index, so this order is fixed.
  return {Make(track, "TimerTrack"), Make(fill, "TimerSweep"), Make(glow, "TimerGlow"),
          Make(rim, "TimerRim"), Make(start, "TimerStart")};
}

Picture TurnMarkerSweep(float remaining) {
  const float left = std::clamp(remaining, 0.0F, 1.0F);
  Canvas canvas(kTurnMarkerSize, kTurnMarkerSize);
  if (left > 0.0F) {
    // The sector's radius of 200 is well past the ring, so only its straight sides cut; a `left`
    // of 0.25 gives 90 degrees, from twelve to three o'clock. At 0 nothing is drawn.
    const Shape ring = Shape::Arc(kCentre, kTurnMarkerRingRadius, 0, 360, kTurnMarkerRingWidth);
    // Straight ends, as a radial fill cuts them.
    canvas.Fill(ring.Intersect(Shape::Sector(kCentre, kTurnMarkerSize, 0, left * 360.0F)), kWhite);
  }
  return canvas.ToPicture("TimerSweepPart");
}

}  // namespace quarzel::art
