#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/board_face_levels.h"
#include "engine/presentation/table_refs.h"
#include "engine/rules/board.h"
#include "engine/rules/deck.h"
#include "engine/rules/enums.h"
#include "platform/engine/game_object.h"
#include "platform/engine/vector.h"

namespace quarzel {

class Animator;
class Behaviour;

// The look of a match on its table, shared by the offline and online managers: tile
// faces, face-up and face-down, hand layout, the turn marker, and the table camera
// with its automatic follow. The owner's timed calls and routines carry the delays.
class TablePresenter {
 public:
  // Camera depth rows: tiles on the arms -> threshold and target z.
  struct DepthRow {
    int count;
    float threshold;
    float target;
  };
  enum class DepthTable { Offline, Online };

  // `board` gives the board as it is when a follow step runs.
  TablePresenter(Behaviour& owner, TableRefs refs, DepthTable depthTable,
                 std::function<const rules::Board&()> board);

  TableRefs& Refs() { return refs; }
  float dominoAnimationSpeed = 0.5F;
  bool cameraFlag = false;
  static constexpr float kStandardFieldOfView = 60;

  GameObject* TileObject(const rules::Domino& tile) const;

  // Tile faces from the stored theme ("Light"/"Dark") and style (1/2); any other value
  // leaves the tiles as they are.
  void SetDominoesTexture(const rules::DominoSet& dominoes, const std::string& mode,
                          int dominoSelected);
  static void SetFaceUp(GameObject& tile, bool faceUp);
  static bool IsFaceUp(const GameObject& tile);

  // Moves a tile under the hand parent to hand slot `slot` of `seat` (0..3) over `seconds`.
  void MoveToHandSlot(const rules::Domino& tile, int seatIndex, int slot, double seconds,
                      std::function<void()> onComplete = {});
  // Moves every tile of the sorted hand to its slot over 0.3 s.
  void LayOutHand(const rules::DominoList& hand, int seatIndex,
                  const std::function<void()>& eachComplete);
  // Puts a tile on the board at `position` (relative to the centre point) with `rotation`.
  void MoveToBoard(const rules::Domino& tile, rules::BoardPoint position, double rotation);
  // Every tile back to the stock position, face-up, unrotated.
  void GatherToStock(const rules::DominoSet& dominoes);
  void ShowStockCount(int count);
  // The hud and the tiles show only while a match is on.
  void SetTableShown(bool shown);
  // The local player's tile buttons: one per tile of a hand of `handSize`.
  void SetTileButtonsShown(bool shown, std::size_t handSize);
  bool TileButtonsShown() const;
  // A seat's score text (seat 0..3).
  void ShowScore(int seatIndex, int points);
  // The score counting up to `points` over a moment, as points are won.
  void TickScore(int seatIndex, int points);

  // The turn marker: colour and whether it animates; show one seat's marker.
  void ColourTurnMarkers(bool master);
  void DisplayTurnMarker(std::optional<int> seatIndex, float playerTimeOut);
  void HideTurnMarkers();
  void TurnOfAnimations(int val);
  // The master countdown on a seat's ring: its remaining whole seconds, red with the ring
  // in the last 3 s, or that the turn has no time limit any more (`seconds` empty).
  void ShowTurnSeconds(int seatIndex, std::optional<float> seconds);
  void HideTurnSeconds();

  // Feedback for each step of play, on game time.
  void ShowNotice(const std::string& text, double seconds);
  void ShowRoundEnd(const std::string& reason, const std::string& scores, double seconds);
  // "+N" rising from a board point (relative to the centre) and fading.
  void ShowPointsGain(int points, rules::BoardPoint at);
  void HideNotices();
  // Dims the tiles of a hand that fit nowhere on the board; `dim` false undims them all.
  void DimTiles(const rules::DominoList& hand, const rules::Board& board, bool dim);
  // The feedback above (notices, round banners, points rising, the ring's seconds, dimmed
  // tiles) and scores counting up show unless switched off; off, the table shows the play
  // alone, and what showed is hidden. Either way the match runs the same.
  void SetFeedbackShown(bool shown);
  bool FeedbackShown() const { return feedbackShown; }
  static void GetAndSetAnimatorSpeed(Animator* animator, float timer);

  // Camera.
  void CameraHome();
  void SetCamera();
  void OnCameraButtonClick();
  void UpdateFieldOfView();
  // CameraHandlerCoroutine: waits dominoAnimationSpeed, then one follow step.
  void CameraHandlerCoroutine(std::optional<std::string> allignCamera);
  void CameraHandlerStep(const std::optional<std::string>& allignCamera);
  static std::optional<DepthRow> HorizontalRow(int tiles);
  static std::optional<DepthRow> VerticalRow(int tiles, DepthTable table);
  // The camera coordinate along one axis nearest `wanted` at which the world span [low,
  // high] shows within the canvas band [bandLow, bandHigh], the camera looking at canvas
  // point `centre` with `scale` canvas pixels per world unit; when the span is too long
  // for the band, the coordinate that overhangs both ends alike.
  static float FitAxis(float wanted, float low, float high, float bandLow, float bandHigh,
                       float centre, float scale);
  // Every depth the tables move the camera to, nearest first.
  static const std::vector<float>& DepthSteps(DepthTable table);

  // The faces of one theme and style in the order of the tile set, drawn on first use and
  // shared by every table of the process.
  static const std::vector<PicturePtr>& FaceList(art::ArtTheme theme, art::TileStyle style);
  // The same faces shrunk for a zoomed-out board (level 1 by two, level 2 by four).
  static const std::vector<PicturePtr>& FaceList(art::ArtTheme theme, art::TileStyle style,
                                                 int level);
  // The table felt of a theme at the output's resolution (the canvas's own until FitFelts
  // says otherwise), drawn on first use and shared. Drawn again at another resolution it
  // stays the same object, at a new version.
  static PicturePtr Felt(art::ArtTheme theme);
  // Felts made so far, and later ones, drawn for `outputScale` output pixels per canvas
  // pixel (at most kMaxFeltScale: beyond it the felt is enlarged, not drawn larger); a
  // scale the felts already have changes nothing.
  static void FitFelts(float outputScale);
  static constexpr float kMaxFeltScale = 1.5F;

 private:
  // The box round every placed tile's corners in the world, and the board's depth.
  struct Extent {
    float left;
    float bottom;
    float right;
    float top;
    float z;
  };
  std::optional<Extent> PlacedExtent() const;
  // A placed tile's corners in the world as last worked out, with what they came from:
  // its own transform and the version of its parents' chain. Most follow steps find
  // every tile but the last one where it was.
  struct KeptCorners {
    bool valid = false;
    std::uint64_t chainVersion = 0;
    Transform transform;
    std::array<Vec3, 4> world;
  };
  // The board's chain of transforms the kept corners were lifted through.
  struct KeptChain {
    const GameObject* parent = nullptr;
    std::vector<Transform> transforms;
    std::uint64_t version = 0;
  };
  static std::vector<float> MakeDepthSteps(DepthTable table);
  // Canvas pixels per world unit on the board (at depth `boardZ`) with the camera at
  // depth `cameraZ`; 0 when the camera cannot tell.
  float BoardScale(float cameraZ, float boardZ) const;

  Behaviour& owner;
  TableRefs refs;
  DepthTable depthTable;
  std::function<const rules::Board&()> board;
  // The sweep speed each marker resumes at after a pause.
  std::array<float, 4> markerSpeed{1, 1, 1, 1};
  // The value TurnOfAnimations last set the markers' speeds from, while they stand.
  std::optional<int> markersPausedAs;
  // A seat's countdown badge may be showing.
  bool turnSecondsShown = false;
  bool markersMaster = false;
  bool feedbackShown = true;
  std::shared_ptr<BoardFaceLevels::Faces> faces = std::make_shared<BoardFaceLevels::Faces>();
  std::array<std::string, 4> secondsShown;
  std::array<int, 4> scoreShown{};
  mutable std::array<KeptCorners, rules::kDominoCount> keptCorners;
  mutable KeptChain keptChain;
  // The last box, and the tiles it was made from in order.
  struct KeptBox {
    bool valid = false;
    std::size_t count = 0;
    std::array<int, rules::kDominoCount + 1> ids{};
    Extent box{};
  };
  mutable KeptBox keptBox;
};

}  // namespace quarzel
