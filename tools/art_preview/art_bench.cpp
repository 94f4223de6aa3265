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

void BM_AllSounds(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(sound::ButtonClick());
    benchmark::DoNotOptimize(sound::PointsChime());
    benchmark::DoNotOptimize(sound::MusicLoop());
  }
}
BENCHMARK(BM_AllSounds)->Unit(benchmark::kMillisecond);

}  // namespace
