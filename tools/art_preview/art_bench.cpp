// Time to generate what the game makes at start-up: run art-bench from a release build.
#include <benchmark/benchmark.h>

#include "engine/presentation/art/emoji.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/art/turn_marker.h"
#include "engine/presentation/art/ui_pieces.h"
#include "engine/presentation/sound/generated_sounds.h"

namespace {

using namespace quarzel;

// Times one theme and style alone, for comparison with all four lists below. `DoNotOptimize` makes
// the compiler treat the result as used; without it the unused picture work could be removed and
// the loop would time nothing.
void BM_OneTileFaceList(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(art::TileFaceList(art::ArtTheme::Light, art::TileStyle::Classic));
  }
}
BENCHMARK(BM_OneTileFaceList)->Unit(benchmark::kMillisecond);

void BM_AllFourTileFaceLists(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(art::MakeTileFaceLists());
}
BENCHMARK(BM_AllFourTileFaceLists)->Unit(benchmark::kMillisecond);

// One iteration makes the pictures for seats 2, 3 and 4 and the default avatar, so the reported
// time is the sum of four pictures.
void BM_SeatPicturesAndAvatar(benchmark::State& state) {
  for (auto _ : state) {
    for (int seat = 2; seat <= 4; ++seat)
      benchmark::DoNotOptimize(art::ComputerSeatPicture(seat));
    benchmark::DoNotOptimize(art::DefaultAvatar());
  }
}
BENCHMARK(BM_SeatPicturesAndAvatar)->Unit(benchmark::kMillisecond);

void BM_EmojiSet(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(art::EmojiSet());
}
BENCHMARK(BM_EmojiSet)->Unit(benchmark::kMillisecond);

// Reports one total for five kinds of artwork; the sizes passed for the button and the panel are
// part of what is measured.
void BM_TurnMarkerAndUi(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(art::TurnMarkerPieces());
    benchmark::DoNotOptimize(art::ButtonBackground(360, 110, art::ArtTheme::Light));
    benchmark::DoNotOptimize(art::PanelBackground(600, 800, art::ArtTheme::Light));
    benchmark::DoNotOptimize(art::TableFelt(art::ArtTheme::Light));
    benchmark::DoNotOptimize(art::CoinIcon());
  }
}
BENCHMARK(BM_TurnMarkerAndUi)->Unit(benchmark::kMillisecond);

// The table felt drawn for the output: the default 540 x 960 window, the canvas's own size
// and the largest drawn (a high-density screen), as a window resize redraws it.
void BM_TableFeltAtOutputSize(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  // Keeps the felt's proportions for each width. Multiplying before dividing matters in integer
  // arithmetic, where the ratio on its own would lose its fraction.
  const int height = width * art::kFeltHeight / art::kFeltWidth;
  for (auto _ : state)
    benchmark::DoNotOptimize(art::TableFelt(art::ArtTheme::Light, width, height));
}
// Each `Arg` is a width in pixels and gets its own result line, which shows how the cost grows
// with the output size.
BENCHMARK(BM_TableFeltAtOutputSize)->Arg(540)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond);

// Times both short effects and the music loop as one total.
void BM_AllSounds(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(sound::ButtonClick());
    benchmark::DoNotOptimize(sound::PointsChime());
    benchmark::DoNotOptimize(sound::MusicLoop());
  }
}
BENCHMARK(BM_AllSounds)->Unit(benchmark::kMillisecond);

}  // namespace
