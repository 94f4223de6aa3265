// Writes every generated picture and sound into a folder for a person to look at.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/presentation/art/art_catalog.h"
#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/sound/generated_sounds.h"
#include "tools/art_preview/image_files.h"

namespace {

using quarzel::Picture;

// All faces of one list side by side in rows of seven, on a table-green ground.
Picture ContactSheet(const std::vector<quarzel::PicturePtr>& faces) {
  constexpr int kGap = 12;
  constexpr int kPerRow = 7;
  const int cellW = quarzel::art::kTileFaceWidth + kGap;
  const int cellH = quarzel::art::kTileFaceHeight + kGap;
  // Rounds up so that a partly filled last row still gets space: 28 faces need 4 rows, 29 need 5.
  const int rows = (static_cast<int>(faces.size()) + kPerRow - 1) / kPerRow;
  // Each cell includes the gap after it, and the extra gap supplies the margin at the left and
  // top.
  Picture sheet(kPerRow * cellW + kGap, rows * cellH + kGap, quarzel::Color{38, 94, 62, 255});
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const int ox = kGap + static_cast<int>(i % kPerRow) * cellW;
    const int oy = kGap + static_cast<int>(i / kPerRow) * cellH;
    for (int y = 0; y < faces[i]->Height(); ++y) {
      for (int x = 0; x < faces[i]->Width(); ++x) {
        sheet.BlendPixel(ox + x, oy + y, faces[i]->GetPixel(x, y));
      }
    }
  }
  return sheet;
}

// Every picture whose name does not start with "tile-" on one page, row by row.
Picture Overview(const std::vector<quarzel::art::NamedPicture>& all, quarzel::Color ground) {
  constexpr int kGap = 16;
  constexpr int kMaxWidth = 1400;
  // Placement and drawing are separate passes, because the page size is known only after the last
  // picture is placed. The pointers refer into `all`, which outlives them.
  struct Placed {
    const Picture* picture;
    int x;
    int y;
  };
  std::vector<Placed> placed;
  int x = kGap;
  int y = kGap;
  int rowHeight = 0;
  int width = 0;
  for (const auto& named : all) {
    // Skips the tile faces, which have contact sheets of their own, but keeps names starting with
    // "tile-back".
    if (named.fileName.rfind("tile-", 0) == 0 && named.fileName.rfind("tile-back", 0) != 0) {
      continue;
    }
    const Picture& p = named.picture;
    // Starts a new row when the picture and its gap would pass the limit: at x = 1200 a picture
    // 200 wide reaches 1416, over 1400. The `x > kGap` test lets a picture wider than the page
    // stand at the start of a row instead of leaving an empty row above it.
    if (x + p.Width() + kGap > kMaxWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    placed.push_back({&p, x, y});
    x += p.Width() + kGap;
    width = std::max(width, x);
    rowHeight = std::max(rowHeight, p.Height());
  }
  // `width` already includes the gap after the widest row. With nothing placed it is 0, and the
  // maximum keeps the page at least one pixel wide.
  Picture page(std::max(width, 1), y + rowHeight + kGap, ground);
  for (const auto& item : placed) {
    for (int py = 0; py < item.picture->Height(); ++py) {
      for (int px = 0; px < item.picture->Width(); ++px) {
        page.BlendPixel(item.x + px, item.y + py, item.picture->GetPixel(px, py));
      }
    }
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so `argv[1]` is read only when it exists. Asking for help exits
  // with 0, a wrong number of arguments with 2.
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::cerr << "usage: art-preview OUTDIR\n"
                 "Writes every generated picture as PNG and every generated sound as WAV.\n";
    return argc == 2 ? 0 : 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // A folder that already exists is no error, so `ec` is tested rather than the return value.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "art-preview: cannot create " << folder << ": " << ec.message() << '\n';
    return 1;
  }
  int failures = 0;
  int written = 0;
  // Counts a failed file and carries on, so one bad picture does not hide the others; the exit
  // code at the end reports it.
  auto png = [&](const std::string& name, const Picture& picture) {
    const auto file = folder / (name + ".png");
    if (quarzel::tools::WritePng(file, picture)) {
      ++written;
    } else {
      std::cerr << "art-preview: cannot write " << file << '\n';
      ++failures;
    }
  };
  const auto all = quarzel::art::AllGeneratedPictures();
  for (const auto& named : all) {
    png(named.fileName, named.picture);
  }
  // The same page on a light and a dark ground, since transparent edges blend differently with
  // each.
  png("overview-on-light", Overview(all, quarzel::Color{236, 232, 224, 255}));
  png("overview-on-dark", Overview(all, quarzel::Color{34, 36, 40, 255}));

  const auto lists = quarzel::art::MakeTileFaceLists();
  png("sheet-light-1", ContactSheet(lists.lightModeDominoType1Textures));
  png("sheet-light-2", ContactSheet(lists.lightModeDominoType2Textures));
  png("sheet-dark-1", ContactSheet(lists.darkModeDominoType1Textures));
  png("sheet-dark-2", ContactSheet(lists.darkModeDominoType2Textures));

  auto wav = [&](const std::string& name, const quarzel::AudioClip& clip) {
    const auto file = folder / (name + ".wav");
    if (quarzel::tools::WriteWav(file, clip)) {
      ++written;
    } else {
      std::cerr << "art-preview: cannot write " << file << '\n';
      ++failures;
    }
  };
  wav("button-click", quarzel::sound::ButtonClick());
  wav("points-chime", quarzel::sound::PointsChime());
  wav("music-loop", quarzel::sound::MusicLoop());

  std::cout << "wrote " << written << " files to " << folder.string() << '\n';
  return failures == 0 ? 0 : 1;
}
