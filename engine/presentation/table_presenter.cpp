/*
 * Moves, dresses and hides the objects of a built match table as play goes on: tiles travel
 * between stock, hand slots and board, scores and turn markers change, short notices come and go,
 * and the camera keeps the played tiles in view. Scene objects are looked up through weak
 * references at the time of use, and a missing one turns that step into a no-op. Motion runs on
 * the engine's tween system, mostly after cancelling the object's earlier animations. The camera
 * follows in a chain of delayed steps: vertical pan, horizontal pan, then a depth check, each
 * queuing the next through CameraHandlerCoroutine. Face and felt pictures are kept per process
 * behind mutexes, while the camera's box of placed tiles is kept per presenter.
 */
#include "engine/presentation/table_presenter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>

#include "engine/presentation/art/ui_pieces.h"
#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_layout.h"
#include "platform/engine/animator.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/engine/tween_system.h"

namespace quarzel {
namespace {

constexpr Color kNormalMarker{219, 153, 0, 255};
constexpr Color kMasterMarker{0, 255, 0, 255};
constexpr double kHandArrangementMove = 0.3;

// A tile's turn alongside its move. The move's callers cancel the tile's animations first
// and start both together, so both end on the same frame; a tile already lying at that
// angle (bit for bit) would only be held there, and half of all turns are such.
void TurnWithMove(TweenSystem& tweens, GameObject& tile, float degrees, double seconds) {
  // The skip relies on the callers' cancel: with a turn still running, the tile could pass through
  // the wanted angle at this moment and then be carried on past it. As bits are compared, 0 and -0
  // count as different and such a tile still gets its turn.
  if (std::bit_cast<std::uint32_t>(tile.transform.localRotation) ==
      std::bit_cast<std::uint32_t>(degrees))
    return;
  tweens.RotateZ(tile, degrees, seconds);
}

// Waits one animation length, so the move begun by the previous step has had time to land before
// the next step reads the camera's position. The text is taken by value because the coroutine has
// to own it across the wait; the presenter is a plain pointer and must outlive the wait.
Routine FollowRoutine(TablePresenter* presenter, std::optional<std::string> allign) {
  co_await WaitForSeconds(presenter->dominoAnimationSpeed);
  presenter->CameraHandlerStep(allign);
}

// Null when either the seat's icon or its marker is gone. The pointer owns nothing, so callers use
// it at once and do not keep it.
GameObject* MarkerOf(const SeatView& seat) {
  PlayerIcon* icon = seat.icon.Get();
  return icon != nullptr ? icon->timerImage.Get() : nullptr;
}

Animator* MarkerAnimator(const SeatView& seat) {
  GameObject* marker = MarkerOf(seat);
  return marker != nullptr ? marker->GetComponent<Animator>() : nullptr;
}

}  // namespace

// The parameters have been moved from by the time the body runs, so it reads the members. The
// board's component is given the presenter's own `faces`, which SetDominoesTexture fills later;
// that is how new face lists reach it without another hand-over.
TablePresenter::TablePresenter(Behaviour& owner_, TableRefs refs_, DepthTable table,
                               std::function<const rules::Board&()> board_)
    : owner(owner_), refs(std::move(refs_)), depthTable(table), board(std::move(board_)) {
  if (auto parent = refs.dominoGlobalParent.lock()) {
    if (auto* levels = parent->GetComponent<BoardFaceLevels>())
      levels->faces = faces;
  }
}

const std::vector<PicturePtr>& TablePresenter::FaceList(art::ArtTheme theme, art::TileStyle style) {
  // The pictures never change and take a while to draw; a theme or style nobody shows is
  // never drawn.
  static std::mutex mutex;
  // A std::map does not move its entries when others are added, so the reference returned stays
  // good after the lock is released. A list is filled once, while empty, and not written again
  // here.
  static std::map<std::pair<art::ArtTheme, art::TileStyle>, std::vector<PicturePtr>> lists;
  const std::lock_guard lock(mutex);
  auto& list = lists[{theme, style}];
  if (list.empty()) {
    // The face lists follow the order of the tile set.
    std::vector<art::TilePips> order;
    // This order fixes what an index into the list means. SetDominoesTexture pairs entry i with
    // the i-th domino it is given, so the set passed there has to be in the same order.
    for (const rules::Domino& d : rules::MakeDominoSet())
      order.push_back(art::TilePips{d.leftDots, d.rightDots});
    list = art::TileFaceList(theme, style, order);
  }
  return list;
}

const std::vector<PicturePtr>& TablePresenter::FaceList(art::ArtTheme theme, art::TileStyle style,
                                                        int level) {
  // Level 0 is the full-size list itself. Higher levels shrink by 1 << level, so level 1 asks for
  // a factor of 2 and level 3 for a factor of 8.
  if (level <= 0)
    return FaceList(theme, style);
  static std::mutex mutex;
  static std::map<std::tuple<art::ArtTheme, art::TileStyle, int>, std::vector<PicturePtr>> lists;
  // Fetched before this function takes its own lock, so the two mutexes are not held together. The
  // reference remains valid while the smaller copies are made from it.
  const auto& full = FaceList(theme, style);
  const std::lock_guard lock(mutex);
  auto& list = lists[{theme, style, level}];
  if (list.empty()) {
    for (const PicturePtr& face : full)
      list.push_back(std::make_shared<const Picture>(art::Shrunk(*face, 1 << level)));
  }
  return list;
}

namespace {

// The felts drawn so far, one for each theme asked for, and the scale they share. Both fields are
// read and written under `mutex`.
struct Felts {
  std::mutex mutex;
  std::map<art::ArtTheme, std::shared_ptr<Picture>> made;
  float scale = 1;

  static Felts& Shared() {
    static Felts felts;
    return felts;
  }
  // Reads `scale` without locking, so the caller must already hold `mutex`; locking here as well
  // would deadlock, since std::mutex cannot be taken twice by one thread.
  Picture Draw(art::ArtTheme theme) const {
    return art::TableFelt(
        theme, static_cast<int>(std::lround(static_cast<float>(art::kFeltWidth) * scale)),
        static_cast<int>(std::lround(static_cast<float>(art::kFeltHeight) * scale)));
  }
};

}  // namespace

// The first request for a theme draws it at the present scale, with the lock held, so two callers
// cannot both draw it. The pointer returned is the one kept in the map, which lets FitFelts renew
// the picture in place for those already holding it.
PicturePtr TablePresenter::Felt(art::ArtTheme theme) {
  Felts& felts = Felts::Shared();
  const std::lock_guard lock(felts.mutex);
  auto& felt = felts.made[theme];
  if (!felt)
    felt = std::make_shared<Picture>(felts.Draw(theme));
  return felt;
}

// The scale is held between 0.1 and kMaxFeltScale before it is compared, so two different output
// scales beyond the same limit count as no change and cost no drawing.
void TablePresenter::FitFelts(float outputScale) {
  Felts& felts = Felts::Shared();
  const std::lock_guard lock(felts.mutex);
  const float scale = std::clamp(outputScale, 0.1F, kMaxFeltScale);
  if (scale == felts.scale)
    return;
  felts.scale = scale;
  // Just the felts already made are drawn again; a theme first asked for later picks up the new
  // scale in Draw.
  for (auto& [theme, felt] : felts.made) {
    // Assigning the new picture overwrites the version along with the pixels, so the old number is
    // saved and put back one higher. A felt at version 7 becomes version 8 whatever number the
    // fresh picture carried, and a holder comparing versions can tell that it changed.
    const std::uint64_t version = felt->version;
    *felt = felts.Draw(theme);
    felt->version = version + 1;
  }
}

// A tile's id is its index into refs.tiles. An id outside 0 to kDominoCount - 1 gives null, as
// does a tile whose object no longer exists, so callers test the result before using it.
GameObject* TablePresenter::TileObject(const rules::Domino& tile) const {
  if (tile.id < 0 || tile.id >= rules::kDominoCount)
    return nullptr;
  return refs.tiles[static_cast<std::size_t>(tile.id)].Get();
}

void TablePresenter::SetDominoesTexture(const rules::DominoSet& dominoes, const std::string& mode,
                                        int dominoSelected) {
  std::optional<art::ArtTheme> theme;
  if (mode == "Light")
    theme = art::ArtTheme::Light;
  if (mode == "Dark")
    theme = art::ArtTheme::Dark;
  std::optional<art::TileStyle> style;
  if (dominoSelected == 1)
    style = art::TileStyle::Classic;
  if (dominoSelected == 2)
    style = art::TileStyle::Coloured;
  // A mode other than "Light" or "Dark", or a selection other than 1 or 2, ends here with nothing
  // changed, because the table has not been touched yet.
  if (!theme || !style)
    return;
  const auto& list = FaceList(*theme, *style);
  // A table nobody dressed in felt yet takes the felt of the tiles' theme.
  if (auto felt = refs.background.lock()) {
    // Both tests are needed. A felt set from a source that has not been drawn yet has no picture,
    // and without the Deferred test a second call would replace that source with the newer theme.
    if (auto* image = felt->GetComponent<Image>();
        image != nullptr && !image->picture && !image->Deferred()) {
      // Made when first drawn: a table nobody looks at (the simulator's) never makes it.
      image->SetPictureSource([felt = *theme] { return Felt(felt); });
      image->color = Color{};
    }
  }
  // The board wears the smaller faces of the same lists when the camera backs off.
  for (int level = 0; level < BoardFaceLevels::kLevels; ++level)
    faces->lists[static_cast<std::size_t>(level)] = FaceList(*theme, *style, level);
  // Raised after the lists are in place, so whoever sees a new generation also finds the lists
  // that belong to it.
  ++faces->generation;
  // Pairs dominoes and faces by position, not by id, and stops at the shorter of the two.
  for (std::size_t i = 0; i < dominoes.size() && i < list.size(); ++i) {
    GameObject* tile = TileObject(dominoes[i]);
    if (tile == nullptr || tile->ChildCount() < 2)
      continue;
    if (auto* second = tile->Child(1)->GetComponent<Image>())
      second->picture = list[i];
    if (auto* first = tile->Child(0)->GetComponent<Image>())
      first->picture = list[0];
  }
}

// Which side shows is held in the order of the tile's children and nowhere else: the back first
// means face up, the back last lays it over the face. IsFaceUp reads that same order, so code that
// rearranges a tile's children also changes its answer.
void TablePresenter::SetFaceUp(GameObject& tile, bool faceUp) {
  GameObject* back = tile.Find("Back Side");
  if (back == nullptr)
    return;
  if (faceUp) {
    back->SetAsFirstSibling();
  } else {
    back->SetAsLastSibling();
  }
}

bool TablePresenter::IsFaceUp(const GameObject& tile) {
  return tile.ChildCount() == 0 || tile.Child(0)->Name() == "Back Side";
}

// Sends one tile to a slot, taking on the slot's position, angle and scale. When a check fails,
// because a tile, slot or parent is missing or an index is out of range, the method returns
// without calling onComplete, so callers cannot count on it.
void TablePresenter::MoveToHandSlot(const rules::Domino& tile, int seatIndex, int slot,
                                    double seconds, std::function<void()> onComplete) {
  GameObject* object = TileObject(tile);
  auto* hands = refs.dominoLocalParent.Get();
  if (object == nullptr || !hands || seatIndex < 0 || seatIndex > 3)
    return;
  const auto& slots = refs.seats[static_cast<std::size_t>(seatIndex)].slots;
  if (slot < 0 || slot >= static_cast<int>(slots.size()))
    return;
  GameObject* target = slots[static_cast<std::size_t>(slot)].Get();
  if (!target)
    return;
  // The slot's position is local to the hands' parent, so the tile must be under that parent
  // before the local move starts.
  if (object->Parent() != hands)
    object->SetParent(hands, true);
  auto& tweens = owner.GetEngine().Tweens();
  // Has to come before both tweens below: an older move would pull against the new one, and
  // TurnWithMove expects no turn to be running.
  tweens.Cancel(*object);
  auto move = tweens.MoveLocal(*object, target->transform.localPosition, seconds);
  if (onComplete)
    move.OnComplete(std::move(onComplete));
  TurnWithMove(tweens, *object, target->transform.localRotation, seconds);
  object->transform.localScale = target->transform.localScale;
}

// Closes up or reorders a hand by sending tile k to slot k; tiles beyond the last slot stay where
// they are. Just the position changes here, so angle and scale remain as MoveToHandSlot set them.
void TablePresenter::LayOutHand(const rules::DominoList& hand, int seatIndex,
                                const std::function<void()>& eachComplete) {
  auto* hands = refs.dominoLocalParent.Get();
  if (!hands || seatIndex < 0 || seatIndex > 3)
    return;
  const auto& slots = refs.seats[static_cast<std::size_t>(seatIndex)].slots;
  auto& tweens = owner.GetEngine().Tweens();
  for (std::size_t k = 0; k < hand.size() && k < slots.size(); ++k) {
    GameObject* object = TileObject(hand[k]);
    GameObject* target = slots[k].Get();
    if (object == nullptr || !target)
      continue;
    if (object->Parent() != hands)
      object->SetParent(hands, true);
    const Vec3 slot = target->transform.localPosition;
    // With a callback, even tiles already in place are given a move, so the callback is attached
    // for each tile that has both an object and a slot, and a caller counting landings gets the
    // number it expects.
    if (!eachComplete) {
      // A tile already on its way to its slot, or lying in it, is left as it is: a hand is
      // laid out again after every move, and most tiles keep their slots.
      bool moving = false;
      const auto end = tweens.LocalMoveEnd(*object, moving);
      // For a moving tile the end of its move is compared, not where it is now. A tile passing
      // over slot 3 on its way to slot 5 is therefore not taken as settled in slot 3.
      if (moving ? end == slot : object->transform.localPosition == slot)
        continue;
    }
    auto move = tweens.MoveLocal(*object, slot, kHandArrangementMove);
    if (eachComplete)
      move.OnComplete(eachComplete);
  }
}

// `position` is an offset from the centre reference point, not a place in the parent: with the
// centre at (10, 20), a position of (72, 0) sends the tile to (82, 20) at the centre's depth.
void TablePresenter::MoveToBoard(const rules::Domino& tile, rules::BoardPoint position,
                                 double rotation) {
  GameObject* object = TileObject(tile);
  auto* boardParent = refs.dominoGlobalParent.Get();
  auto* centre = refs.centerReferencePoint.Get();
  if (object == nullptr || !boardParent || !centre)
    return;
  object->SetParent(boardParent, true);
  const Vec3 c = centre->transform.localPosition;
  auto& tweens = owner.GetEngine().Tweens();
  tweens.Cancel(*object);
  tweens.MoveLocal(
      *object,
      Vec3{c.x + static_cast<float>(position.x), c.y + static_cast<float>(position.y), c.z},
      dominoAnimationSpeed);
  TurnWithMove(tweens, *object, static_cast<float>(rotation), dominoAnimationSpeed);
  // A tile from a side or opposite seat arrives at the smaller scale of its hand slot, so full
  // size is set again. It changes at once, while the move and turn take dominoAnimationSpeed.
  object->transform.localScale = {1, 1, 1};
  SetFaceUp(*object, true);
}

void TablePresenter::GatherToStock(const rules::DominoSet& dominoes) {
  auto* hands = refs.dominoLocalParent.Get();
  auto deck = refs.dominoDeckPosition.lock();
  if (!hands || !deck)
    return;
  auto& tweens = owner.GetEngine().Tweens();
  for (const rules::Domino& d : dominoes) {
    GameObject* object = TileObject(d);
    if (object == nullptr)
      continue;
    // Tiles may come from the board or from any seat's slots, so parent, angle and scale are set
    // anew, not assumed: a tile from a side seat, for example, still lies at 90 degrees.
    if (object->Parent() != hands)
      object->SetParent(hands, true);
    tweens.Cancel(*object);
    tweens.MoveLocal(*object, deck->transform.localPosition, dominoAnimationSpeed);
    TurnWithMove(tweens, *object, 0, dominoAnimationSpeed);
    object->transform.localScale = deck->transform.localScale;
    SetFaceUp(*object, true);
  }
}

void TablePresenter::ShowStockCount(int count) {
  if (auto text = refs.stockCount.lock())
    text->text = "Stock " + std::to_string(count);
}

void TablePresenter::SetTableShown(bool shown) {
  if (auto hud = refs.hud.lock())
    hud->SetActive(shown);
  for (const auto& weak : refs.tiles) {
    if (auto tile = weak.lock())
      tile->SetActive(shown);
  }
}

void TablePresenter::SetTileButtonsShown(bool shown, std::size_t handSize) {
  GameObject* buttons = refs.gamePlayButtons.Get();
  if (buttons == nullptr)
    return;
  // Hidden first when hiding, shown last when showing: the buttons change under a hidden
  // parent, so none is enabled only to be disabled with it.
  if (!shown)
    buttons->SetActive(false);
  // The k-th button stands for the k-th tile of the hand. With a hand of 5, buttons 0 to 4 are
  // active and the rest are off.
  for (std::size_t k = 0; k < buttons->ChildCount(); ++k)
    buttons->Child(k)->SetActive(k < handSize);
  if (shown)
    buttons->SetActive(true);
}

bool TablePresenter::TileButtonsShown() const {
  const GameObject* buttons = refs.gamePlayButtons.Get();
  return buttons != nullptr && buttons->ActiveSelf();
}

void TablePresenter::ShowScore(int seatIndex, int points) {
  if (seatIndex < 0 || seatIndex > 3)
    return;
  // Recorded even when the score's text is gone, so TickScore later counts from the right number.
  scoreShown[static_cast<std::size_t>(seatIndex)] = points;
  if (auto text = refs.seats[static_cast<std::size_t>(seatIndex)].scoreText.lock()) {
    // Stops a count still running from TickScore, which would otherwise write over the number set
    // here on its next update.
    owner.GetEngine().Tweens().Cancel(text->Object());
    text->text = std::to_string(points);
  }
}

void TablePresenter::TickScore(int seatIndex, int points) {
  if (seatIndex < 0 || seatIndex > 3)
    return;
  auto text = refs.seats[static_cast<std::size_t>(seatIndex)].scoreText.lock();
  const int from = scoreShown[static_cast<std::size_t>(seatIndex)];
  // Counting is for a score that has grown while feedback is shown. An equal or lower score, as at
  // the start of a new match, is set at once.
  if (!text || points <= from || !feedbackShown) {
    ShowScore(seatIndex, points);
    return;
  }
  // Holds the total being counted to, not the number on screen. If 10 is on its way to 25 and 40
  // arrives, the new count starts from 25; SetFeedbackShown uses the same record to jump to the
  // total.
  scoreShown[static_cast<std::size_t>(seatIndex)] = points;
  // The tween's callbacks may run after the text has gone, so they hold it weakly and check each
  // time.
  std::weak_ptr<Text> weak = text;
  auto& tweens = owner.GetEngine().Tweens();
  tweens.Cancel(text->Object());
  tweens
      .Value(text->Object(), static_cast<float>(from), static_cast<float>(points), 0.6,
             [weak](float v) {
               if (auto t = weak.lock())
                 t->text = std::to_string(static_cast<int>(std::lround(v)));
             })
      .OnComplete([weak, points] {
        // Writes the integer itself at the end, so the final score does not depend on rounding the
        // tween's last float.
        if (auto t = weak.lock())
          t->text = std::to_string(points);
      });
}

// Remembers the choice because the countdown paints a marker red for a while, and ShowTurnSeconds
// and HideTurnSeconds need to know which colour to put back.
void TablePresenter::ColourTurnMarkers(bool master) {
  markersMaster = master;
  for (const SeatView& seat : refs.seats) {
    auto icon = seat.icon.lock();
    auto marker = icon ? icon->timerImage.lock() : nullptr;
    if (!marker)
      continue;
    for (std::size_t i = 0; i < marker->ChildCount() && i < 5; ++i) {
      if (auto* image = marker->Child(i)->GetComponent<Image>()) {
        image->color = master ? kMasterMarker : kNormalMarker;
        // Set full before the animator is switched below: with `master` false the animator is off,
        // and the pieces stay at this fill.
        image->fillAmount = 1;
      }
    }
    if (auto* animator = marker->GetComponent<Animator>())
      animator->SetEnabled(master);
  }
}

// An empty `seconds` means a turn without a limit and shows "no limit" in a wider badge.
void TablePresenter::ShowTurnSeconds(int seatIndex, std::optional<float> seconds) {
  if (seatIndex < 0 || seatIndex > 3 || !feedbackShown)
    return;
  const auto i = static_cast<std::size_t>(seatIndex);
  auto icon = refs.seats[i].icon.lock();
  GameObject* badge = icon ? icon->Object().Find("Seconds") : nullptr;
  if (badge == nullptr)
    return;
  // Rounding up makes the warning and the label change together: 3.2 shows "4s" in the normal
  // colour, 3.0 shows "3s" in red, and 2.4 still shows "3s". A negative time is held at "0s".
  const bool urgent = seconds && *seconds <= 3;
  const std::string text =
      seconds ? std::to_string(static_cast<int>(std::ceil(std::max(0.0F, *seconds)))) + "s"
              : "no limit";
  // The badge's width, font size and warning colour all follow from this text, so an unchanged
  // label leaves nothing to update and calls within the same second cost little.
  if (badge->ActiveSelf() && secondsShown[i] == text)
    return;
  secondsShown[i] = text;
  badge->SetActive(true);
  turnSecondsShown = true;
  badge->transform.size.x = seconds ? 46 : 78;
  if (GameObject* label = badge->Child(0)) {
    label->transform.size.x = badge->transform.size.x;
    if (auto* t = label->GetComponent<Text>()) {
      t->text = text;
      t->fontSize = seconds ? 16 : 14;
      t->color = urgent ? Color{255, 92, 80, 255} : Color{250, 244, 228, 255};
    }
  }
  auto marker = icon->timerImage.lock();
  for (std::size_t k = 0; marker && k < marker->ChildCount() && k < 5; ++k) {
    if (auto* image = marker->Child(k)->GetComponent<Image>())
      image->color =
          urgent ? Color{235, 52, 40, 255} : (markersMaster ? kMasterMarker : kNormalMarker);
  }
}

void TablePresenter::HideTurnSeconds() {
  // Asked every frame; only ShowTurnSeconds shows a badge.
  if (!turnSecondsShown)
    return;
  turnSecondsShown = false;
  for (std::size_t i = 0; i < refs.seats.size(); ++i) {
    auto icon = refs.seats[i].icon.lock();
    GameObject* badge = icon ? icon->Object().Find("Seconds") : nullptr;
    if (badge == nullptr || !badge->ActiveSelf())
      continue;
    badge->SetActive(false);
    secondsShown[i].clear();
    // Undoes the red of the last seconds with the colour last chosen in ColourTurnMarkers.
    auto marker = icon->timerImage.lock();
    for (std::size_t k = 0; marker && k < marker->ChildCount() && k < 5; ++k) {
      if (auto* image = marker->Child(k)->GetComponent<Image>())
        image->color = markersMaster ? kMasterMarker : kNormalMarker;
    }
  }
}

namespace {

// Shows an object and hides it again after `seconds`. The name identifies the timer, and
// SetFeedbackShown and ShowRoundEnd cancel by the same names, so they must be spelled alike.
void ShowFor(Behaviour& owner, const std::weak_ptr<GameObject>& weak, const std::string& name,
             double seconds) {
  auto o = weak.lock();
  if (!o)
    return;
  o->SetActive(true);
  // Restarts the time when the object is shown again early. With 2 seconds each, a notice at 0
  // followed by another at 1.5 disappears at 3.5; without this the first timer would hide the
  // second notice at 2.
  owner.CancelInvoke(name);
  owner.Invoke(name, seconds, [weak] {
    if (auto shown = weak.lock())
      shown->SetActive(false);
  });
}

// Finds the object to show or hide for a text: its parent when `parent` is set and there is one,
// otherwise the text's own object. A missing text gives an empty reference, which ShowFor and
// HideNotices pass over.
std::weak_ptr<GameObject> HolderOf(const std::weak_ptr<Text>& text, bool parent) {
  auto t = text.lock();
  if (!t)
    return {};
  GameObject* o = &t->Object();
  if (parent && o->Parent() != nullptr)
    o = o->Parent();
  return o->Handle();
}

}  // namespace

void TablePresenter::ShowNotice(const std::string& text, double seconds) {
  if (!feedbackShown)
    return;
  if (auto t = refs.notice.lock())
    t->text = text;
  ShowFor(owner, HolderOf(refs.notice, true), "HideNotice", seconds);
}

void TablePresenter::ShowRoundEnd(const std::string& reason, const std::string& scores,
                                  double seconds) {
  if (!feedbackShown)
    return;
  if (auto t = refs.roundTitle.lock())
    t->text = reason;
  if (auto t = refs.roundScores.lock())
    t->text = scores;
  // A step's notice is over once the round is.
  owner.CancelInvoke("HideNotice");
  if (auto notice = HolderOf(refs.notice, true).lock())
    notice->SetActive(false);
  ShowFor(owner, HolderOf(refs.roundTitle, true), "HideRoundEnd", seconds);
  // It arrives with a small bounce.
  if (auto banner = HolderOf(refs.roundTitle, true).lock()) {
    auto& tweens = owner.GetEngine().Tweens();
    // A banner shown again during its bounce would otherwise have two scale tweens at work. The
    // ease overshoots full size a little before settling on it.
    tweens.Cancel(*banner);
    banner->transform.localScale = {0.6F, 0.6F, 1};
    tweens.Scale(*banner, Vec3{1, 1, 1}, 0.35).SetEase(Ease::easeOutBack);
  }
}

void TablePresenter::ShowPointsGain(int points, rules::BoardPoint at) {
  if (!feedbackShown)
    return;
  auto text = refs.pointsGain.lock();
  auto* camera = refs.camera.Get();
  auto* centre = refs.centerReferencePoint.Get();
  if (!text || !camera || !centre)
    return;
  const Vec3 c = centre->transform.localPosition;
  const auto screen = camera->WorldToScreen(
      Vec3{c.x + static_cast<float>(at.x), c.y + static_cast<float>(at.y), c.z});
  // A point the camera cannot place on the screen gets no text at all.
  if (!screen)
    return;
  const auto& area = table_layout::kBoardArea;
  // Keeps the text inside the board's area for its whole rise. With the area's 68 to 652 by 326 to
  // 1026, it starts between x 128 and 592 and between y 356 and 916; rising 80 from 916 ends at
  // 996, still below the top.
  const Vec2 from{std::clamp(screen->x, area.left + 60, area.right - 60),
                  std::clamp(screen->y, area.bottom + 30, area.top - 110)};
  text->text = "+" + std::to_string(points);
  GameObject& o = text->Object();
  o.transform.localPosition = Vec3{from.x, from.y, 0};
  // The last gain faded this same text out, so it has to be made opaque again.
  text->color.a = 255;
  auto& tweens = owner.GetEngine().Tweens();
  tweens.Cancel(o);
  tweens.MoveLocal(o, Vec3{from.x, from.y + 80, 0}, 1.1).SetEase(Ease::easeOutQuad);
  std::weak_ptr<Text> weak = text;
  // Holds full strength for the first part, then fades: 1.6 - 1.6k stays at or above 1 until k =
  // 0.375, is 0.5 at k = 0.6875 and reaches 0 at k = 1. The clamp keeps the product within what a
  // byte can hold.
  tweens.Value(o, 0, 1, 1.1, [weak](float k) {
    if (auto t = weak.lock())
      t->color.a = static_cast<std::uint8_t>(255 * std::clamp(1.6F - 1.6F * k, 0.0F, 1.0F));
  });
  ShowFor(owner, o.Handle(), "HidePointsGain", 1.1);
}

// Leaves the hide timers running. One that fires later finds its object already hidden, and
// ShowFor cancels it before showing that object again.
void TablePresenter::HideNotices() {
  for (const std::weak_ptr<GameObject>& o :
       {HolderOf(refs.notice, true), HolderOf(refs.roundTitle, true),
        HolderOf(refs.pointsGain, false)}) {
    if (auto shown = o.lock())
      shown->SetActive(false);
  }
}

namespace {

constexpr Color kLitTile{255, 255, 255, 255};
constexpr Color kDimTile{120, 120, 128, 255};

// Reaches two levels down, the tile's children and their children; an image on the tile object
// itself keeps its colour.
void Tint(GameObject& tile, Color c) {
  for (std::size_t k = 0; k < tile.ChildCount(); ++k) {
    GameObject* child = tile.Child(k);
    if (auto* image = child->GetComponent<Image>())
      image->color = c;
    for (std::size_t j = 0; j < child->ChildCount(); ++j) {
      if (auto* image = child->Child(j)->GetComponent<Image>())
        image->color = c;
    }
  }
}

}  // namespace

// A tile counts as playable when at least one arm accepts it. Tiles that are not dimmed are set
// back to the lit colour, so calling again with `dim` false restores the hand.
void TablePresenter::DimTiles(const rules::DominoList& hand, const rules::Board& b, bool dim) {
  for (const rules::Domino& d : hand) {
    GameObject* tile = TileObject(d);
    if (tile == nullptr)
      continue;
    bool fits = false;
    for (rules::Arm arm : rules::kAllArms)
      fits = fits || b.Fits(d, arm);
    Tint(*tile, dim && feedbackShown && !fits ? kDimTile : kLitTile);
  }
}

void TablePresenter::SetFeedbackShown(bool shown) {
  if (feedbackShown == shown)
    return;
  feedbackShown = shown;
  // Turning feedback on just lets later calls through. Turning it off must also clear what is
  // already showing, since the methods that show it now return early.
  if (shown)
    return;
  owner.CancelInvoke("HideNotice");
  owner.CancelInvoke("HideRoundEnd");
  owner.CancelInvoke("HidePointsGain");
  if (auto gain = refs.pointsGain.lock())
    owner.GetEngine().Tweens().Cancel(gain->Object());
  HideNotices();
  HideTurnSeconds();
  // A score on its way up shows its total.
  for (std::size_t s = 0; s < refs.seats.size(); ++s)
    ShowScore(static_cast<int>(s), scoreShown[s]);
  for (const auto& tile : refs.tiles) {
    if (GameObject* o = tile.Get())
      Tint(*o, kLitTile);
  }
}

// Sets the pace so that one sweep lasts the whole turn: a clip of 10 seconds and a turn of 20 give
// a speed of 0.5. A timer of zero or less leaves the speed alone and avoids a division by zero.
void TablePresenter::GetAndSetAnimatorSpeed(Animator* animator, float timer) {
  if (animator == nullptr || timer <= 0)
    return;
  for (const AnimationClip& clip : animator->Clips()) {
    if (clip.name == "TimerAnim")
      animator->speed = static_cast<float>(clip.length) / timer;
  }
}

void TablePresenter::HideTurnMarkers() {
  for (const SeatView& seat : refs.seats) {
    if (GameObject* marker = MarkerOf(seat))
      marker->SetActive(false);
  }
}

void TablePresenter::DisplayTurnMarker(std::optional<int> seatIndex, float playerTimeOut) {
  // Clearing first keeps at most one marker showing, and an empty or out-of-range seat leaves
  // none.
  HideTurnMarkers();
  if (!seatIndex || *seatIndex < 0 || *seatIndex > 3)
    return;
  GameObject* marker = MarkerOf(refs.seats[static_cast<std::size_t>(*seatIndex)]);
  if (marker == nullptr)
    return;
  marker->SetActive(true);
  if (auto* animator = marker->GetComponent<Animator>()) {
    GetAndSetAnimatorSpeed(animator, playerTimeOut);
    // Kept so that TurnOfAnimations can return to this pace after a pause has set the animator's
    // own speed to 0.
    markerSpeed[static_cast<std::size_t>(*seatIndex)] = animator->speed;
    // Forgets the last value given to TurnOfAnimations. Otherwise a pause asked for in the new
    // turn would look like a repeat of the previous one and be ignored.
    markersPausedAs.reset();
    animator->Play("TimerAnim");  // a new turn starts a full sweep
  }
}

// `val` multiplies the pace kept for each seat: 0 freezes the markers and 1 gives the turn's own
// pace back, so a marker kept at 0.5 goes to 0 and returns to 0.5.
void TablePresenter::TurnOfAnimations(int val) {
  // Each tile of the person's hand that lands asks again; the speeds stand until a turn
  // marker is shown anew.
  if (markersPausedAs == val)
    return;
  markersPausedAs = val;
  for (std::size_t i = 0; i < refs.seats.size(); ++i) {
    Animator* animator = MarkerAnimator(refs.seats[i]);
    if (animator == nullptr)
      continue;
    // Pausing keeps the sweep's pace, so resuming goes on at the turn time's speed.
    animator->speed = val == 0 ? 0.0F : markerSpeed[i] * static_cast<float>(val);
  }
}

void TablePresenter::CameraHome() {
  auto* cam = refs.cameraObject.Get();
  if (!cam)
    return;
  // A pan still running would carry the camera away again after it has been put home.
  owner.GetEngine().Tweens().Cancel(*cam);
  cam->transform.localPosition = Vec3{table_layout::kCameraHome.x, table_layout::kCameraHome.y, 0};
}

void TablePresenter::SetCamera() {
  auto* cam = refs.cameraObject.Get();
  auto* camera = refs.camera.Get();
  if (!cam || !camera)
    return;
  if (auto image = refs.cameraButtonImage.lock())
    image->picture = cameraFlag ? refs.manualCameraSprite : refs.autoCameraSprite;
  // With the flag set the camera returns to depth 0 and stops following, since CameraHandlerStep
  // does nothing while the flag stands.
  if (cameraFlag) {
    const Vec3 p = cam->transform.localPosition;
    owner.GetEngine().Tweens().MoveLocal(*cam, Vec3{p.x, p.y, 0}, dominoAnimationSpeed);
    return;
  }
  const float d = camera->fieldOfView - kStandardFieldOfView;
  if (d > 0) {
    // Spreads the narrowing over one animation length, one unit at a time. With d = 3 and a speed
    // of 0.6, UpdateFieldOfView runs at 0.2, 0.4 and 0.6 seconds.
    for (int k = 1; static_cast<float>(k - 1) < d; ++k) {
      owner.Invoke("UpdateFieldOfView", static_cast<float>(k) * (dominoAnimationSpeed / d),
                   [this] { UpdateFieldOfView(); });
    }
  }
  CameraHandlerCoroutine(std::string("BOTH"));
}

void TablePresenter::OnCameraButtonClick() {
  cameraFlag = !cameraFlag;
  SetCamera();
}

void TablePresenter::UpdateFieldOfView() {
  if (auto* camera = refs.camera.Get())
    camera->fieldOfView -= 1;
}

void TablePresenter::CameraHandlerCoroutine(std::optional<std::string> allignCamera) {
  owner.StartRoutine(FollowRoutine(this, std::move(allignCamera)));
}

// `n` counts the tiles on the right and left arms together. Below 3 and above 18 there is no row,
// and the caller then leaves the depth as it is. More negative depths are farther out.
std::optional<TablePresenter::DepthRow> TablePresenter::HorizontalRow(int n) {
  static constexpr DepthRow kRows[] = {
      {3, -250, -200},    {4, -400, -400},    {5, -600, -600},    {6, -750, -750},
      {7, -950, -950},    {8, -1100, -1100},  {9, -1300, -1300},  {10, -1450, -1450},
      {11, -1650, -1650}, {12, -1800, -1800}, {13, -2000, -2000}, {14, -2150, -2150},
      {15, -2300, -2300}, {16, -2400, -2400}, {17, -2500, -2500}, {18, -2600, -2600}};
  for (const DepthRow& row : kRows) {
    if (row.count == n)
      return row;
  }
  return std::nullopt;
}

// Works as HorizontalRow does, for the up and down arms. The two lists start at different counts,
// 7 offline and 6 online, and both end at 18: nine tiles give -550 offline and -700 online.
// `first` and `rows` must be kept in step with the arrays, as they are what bounds the index.
std::optional<TablePresenter::DepthRow> TablePresenter::VerticalRow(int m, DepthTable table) {
  static constexpr float kOffline[] = {-250,  -400,  -550,  -700,  -850,  -1000,
                                       -1150, -1300, -1400, -1500, -1600, -1700};
  static constexpr float kOnline[] = {-250,  -400,  -550,  -700,  -850,  -1000, -1150,
                                      -1300, -1400, -1500, -1600, -1700, -1800};
  const int first = table == DepthTable::Offline ? 7 : 6;
  const int rows = table == DepthTable::Offline ? 12 : 13;
  if (m < first || m >= first + rows)
    return std::nullopt;
  const float z = table == DepthTable::Offline ? kOffline[m - first] : kOnline[m - first];
  return DepthRow{m, z, z};
}

// Gives the camera value nearest to `wanted` that shows low to high inside the band. With tiles
// from 0 to 400, a band of 68 to 652, centre 360 and scale 1, the range is 108 to 292, so a wanted
// 50 becomes 108, which puts the high end exactly at 652. A scale of 0 means none could be worked
// out, and `wanted` is returned unchanged.
float TablePresenter::FitAxis(float wanted, float low, float high, float bandLow, float bandHigh,
                              float centre, float scale) {
  if (scale <= 0)
    return wanted;
  // Shown at centre + (w - camera) * scale: the high end fixes the least camera value, the
  // low end the greatest.
  const float least = high - (bandHigh - centre) / scale;
  const float most = low + (centre - bandLow) / scale;
  // The tiles are wider than the band, so the middle is taken and the overflow is shared by both
  // sides. Tiles from -100 to 500 give 208 and 192 in the example above, hence 200. It also guards
  // the clamp, which requires its bounds in order.
  if (least > most)
    return (least + most) / 2;
  return std::clamp(wanted, least, most);
}

const std::vector<float>& TablePresenter::DepthSteps(DepthTable table) {
  static const std::vector<float> offline = MakeDepthSteps(DepthTable::Offline);
  static const std::vector<float> online = MakeDepthSteps(DepthTable::Online);
  return table == DepthTable::Offline ? offline : online;
}

std::vector<float> TablePresenter::MakeDepthSteps(DepthTable table) {
  std::vector<float> steps;
  for (int n = 0; n <= rules::kDominoCount; ++n) {
    if (const auto row = HorizontalRow(n))
      steps.push_back(row->target);
    if (const auto row = VerticalRow(n, table))
      steps.push_back(row->target);
  }
  // Nearest first, so that CameraHandlerStep can stop at the first depth that fits. Sorting also
  // brings equal depths of the two tables together, which std::unique needs in order to drop them.
  std::sort(steps.begin(), steps.end(), std::greater<>());
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

namespace {

// The size check stops the build if Transform gains a field, which would otherwise go uncompared.
// Comparing bits can call equal values such as 0 and -0 different, which costs a fresh calculation
// but not a wrong result.
bool SameTransform(const Transform& a, const Transform& b) {
  // Bit for bit: a kept result stands only for the very inputs it came from. Nine floats,
  // compared inline (a call to memcmp for each tile cost more than the compare).
  static_assert(sizeof(Transform) == 9 * sizeof(std::uint32_t));
  std::array<std::uint32_t, 9> x;
  std::array<std::uint32_t, 9> y;
  std::memcpy(x.data(), &a, sizeof(Transform));
  std::memcpy(y.data(), &b, sizeof(Transform));
  return x == y;
}

// A tile's four corners in its parent's space.
void ParentCorners(const GameObject& tile, std::span<Vec3> four) {
  // The tile's own origin is its middle, so the corners lie half a size to each side. `four` needs
  // room for four points and is then converted in place.
  const Vec2 half = tile.transform.size * 0.5F;
  four[0] = Vec3{-half.x, -half.y, 0};
  four[1] = Vec3{half.x, -half.y, 0};
  four[2] = Vec3{half.x, half.y, 0};
  four[3] = Vec3{-half.x, half.y, 0};
  tile.LocalToParent(four);
}

}  // namespace

// Gives the box round the placed tiles in world space, or nothing when no placed tile has an
// object. Though const, it updates the kept corners, chain and box, so it must not run on two
// threads at once for one presenter.
std::optional<TablePresenter::Extent> TablePresenter::PlacedExtent() const {
  const rules::Board& b = board();
  // Every placed tile's corners in the world. Each point is mapped on its own, so a tile
  // whose transform and parents' chain are as at the last step keeps the corners it had,
  // and the box stands while the same tiles all keep theirs.
  std::array<const GameObject*, rules::kDominoCount + 1> tiles;
  std::array<int, rules::kDominoCount + 1> ids;
  std::size_t count = 0;
  auto add = [&](const rules::Domino& d) {
    const GameObject* o = TileObject(d);
    if (o == nullptr || count == tiles.size())
      return;
    tiles[count] = o;
    ids[count] = d.id;
    ++count;
  };
  // Added first so that, when it has an object, the centre tile supplies the depth used for the
  // whole board.
  add(b.centerDomino);
  for (const auto* arm : {&b.upDominoes, &b.downDominoes, &b.rightDominoes, &b.leftDominoes}) {
    for (const auto& d : *arm)
      add(d);
  }
  if (count == 0)
    return std::nullopt;
  const GameObject* parent = tiles[0]->Parent();
  bool oneParent = true;
  for (std::size_t i = 1; i < count; ++i)
    oneParent = oneParent && tiles[i]->Parent() == parent;

  // The box round the points in the order given, the first point's depth as the board's.
  Extent box{};
  bool first = true;
  auto fold = [&box, &first](std::span<const Vec3> points) {
    for (const Vec3& w : points) {
      if (first) {
        box = Extent{w.x, w.y, w.x, w.y, w.z};
        first = false;
        continue;
      }
      box.left = std::min(box.left, w.x);
      box.right = std::max(box.right, w.x);
      box.bottom = std::min(box.bottom, w.y);
      box.top = std::max(box.top, w.y);
    }
  };
  // The kept chain describes a single parent, so with several parents the kept corners are neither
  // used nor updated, and the kept box is marked stale.
  if (!oneParent) {
    // Tiles under different parents (one still on its way): each up its own chain.
    keptBox.valid = false;
    for (std::size_t i = 0; i < count; ++i) {
      std::array<Vec3, 4> four;
      ParentCorners(*tiles[i], four);
      if (tiles[i]->Parent() != nullptr)
        tiles[i]->Parent()->LocalToWorld(four);
      fold(four);
    }
    return box;
  }
  // The tiles share one parent (the board), as they do once laid.
  std::size_t depth = 0;
  bool sameChain = keptChain.parent == parent;
  for (const GameObject* o = parent; o != nullptr; o = o->Parent(), ++depth) {
    sameChain = sameChain && depth < keptChain.transforms.size() &&
                SameTransform(keptChain.transforms[depth], o->transform);
  }
  // The loop above notices a changed transform or a longer chain. Comparing the depth catches a
  // shorter one: with three kept and two now, both of those might match.
  if (!sameChain || depth != keptChain.transforms.size()) {
    keptChain.parent = parent;
    keptChain.transforms.clear();
    for (const GameObject* o = parent; o != nullptr; o = o->Parent())
      keptChain.transforms.push_back(o->transform);
    // Corners record the version they were worked out under, so one increment makes them all stale
    // without visiting each.
    ++keptChain.version;
  }
  // The kept box stands if the same ids come in the same order and no tile's corners had to be
  // worked out again; the loop below clears this flag otherwise.
  bool allKept = keptBox.valid && keptBox.count == count;
  for (std::size_t i = 0; i < count; ++i) {
    const GameObject& o = *tiles[i];
    // The id is a valid index here, because TileObject returned an object for it.
    KeptCorners& kept = keptCorners[static_cast<std::size_t>(ids[i])];
    if (!kept.valid || kept.chainVersion != keptChain.version ||
        !SameTransform(kept.transform, o.transform)) {
      ParentCorners(o, kept.world);
      if (parent != nullptr)
        parent->LocalToWorld(kept.world);
      kept.valid = true;
      kept.chainVersion = keptChain.version;
      kept.transform = o.transform;
      allKept = false;
    }
    allKept = allKept && keptBox.ids[i] == ids[i];
  }
  if (allKept)
    return keptBox.box;
  // Folded afresh over all the corners, not widened from the old box: the tile that moved or left
  // may have been the one at an edge, and then the box must shrink.
  for (std::size_t i = 0; i < count; ++i)
    fold(keptCorners[static_cast<std::size_t>(ids[i])].world);
  keptBox.valid = true;
  keptBox.count = count;
  std::copy(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count), keptBox.ids.begin());
  keptBox.box = box;
  return box;
}

// Predicts the pixels per unit at the board's depth if the camera stood at `cameraZ`, without
// moving it. Returns 0 when it cannot tell, which FitAxis and the fitting test below both treat as
// unusable.
float TablePresenter::BoardScale(float cameraZ, float boardZ) const {
  auto* camera = refs.camera.Get();
  auto* cam = refs.cameraObject.Get();
  if (!camera || !cam)
    return 0;
  // The camera's focal length from its scale now; the scale falls with the eye's distance.
  const float now = camera->PixelsPerUnit(boardZ);
  // Scale times distance is constant for one field of view. At a scale of 1 from 1000 away,
  // standing 1250 away gives 1 * 1000 / 1250 = 0.8.
  const float depthNow = boardZ - (cam->Position().z - Camera::kBaseDistance);
  const float depth = boardZ - (cameraZ - Camera::kBaseDistance);
  if (now <= 0 || depth <= camera->nearClip)
    return 0;
  return now * depthNow / depth;
}

// Runs one link of the follow chain. "BOTH" pans vertically and queues "HORIZONTAL", which pans
// and queues the empty step that checks the depth; "VERTICAL" goes straight on to the depth check.
// Any other text moves nothing and ends the chain.
void TablePresenter::CameraHandlerStep(const std::optional<std::string>& allignCamera) {
  auto* cam = refs.cameraObject.Get();
  // Switching to manual while a step is waiting ends the chain here, as the next step is not
  // queued.
  if (!cam || cameraFlag)
    return;
  const rules::Board& b = board();
  if (!b.HasCenter())
    return;
  auto& tweens = owner.GetEngine().Tweens();
  const Vec3 p = cam->transform.localPosition;
  auto worldOf = [this](const rules::Domino& d) {
    GameObject* o = TileObject(d);
    return o != nullptr ? o->Position() : Vec3{};
  };
  auto mean = [&](bool vertical, bool horizontal) {
    Vec3 sum = Vec3{} + worldOf(b.centerDomino);
    // Starts at 1 for the centre tile, so the mean is defined even when the arms are empty.
    std::size_t count = 1;
    auto add = [&](const rules::DominoList& arm) {
      for (const auto& d : arm)
        sum = sum + worldOf(d);
      count += arm.size();
    };
    if (vertical) {
      add(b.upDominoes);
      add(b.downDominoes);
    }
    if (horizontal) {
      add(b.rightDominoes);
      add(b.leftDominoes);
    }
    return sum * (1.0F / static_cast<float>(count));
  };
  // Every placed tile is kept inside the board's area: each pan goes as near the mean as
  // that allows at the camera's depth.
  const auto extent = PlacedExtent();
  const auto& area = table_layout::kBoardArea;
  // The camera's own point appears at the middle of the canvas, not of the board's area, whose
  // middle lies higher, so FitAxis is given it separately from the band.
  const Vec2 lookAt{Canvas::kReferenceWidth / 2, Canvas::kReferenceHeight / 2};
  auto fitX = [&](float wanted, float cameraZ) {
    return extent ? FitAxis(wanted, extent->left, extent->right, area.left, area.right, lookAt.x,
                            BoardScale(cameraZ, extent->z))
                  : wanted;
  };
  auto fitY = [&](float wanted, float cameraZ) {
    return extent ? FitAxis(wanted, extent->bottom, extent->top, area.bottom, area.top, lookAt.y,
                            BoardScale(cameraZ, extent->z))
                  : wanted;
  };
  if (!allignCamera) {
    // Depth check against the depth the camera has now, before either move begins.
    const float z = p.z;
    // Ends as the farthest out of the present depth and the targets of the rows that apply: from
    // -300, five side tiles ask for -600, and -600 is planned.
    float planned = z;
    const int n = static_cast<int>(b.rightDominoes.size() + b.leftDominoes.size());
    if (auto row = HorizontalRow(n); row && z > row->threshold) {
      tweens.MoveLocal(*cam, Vec3{p.x, p.y, row->target}, dominoAnimationSpeed);
      planned = std::min(planned, row->target);
    }
    const int m = static_cast<int>(b.upDominoes.size() + b.downDominoes.size());
    if (auto row = VerticalRow(m, depthTable); row && z > row->threshold) {
      tweens.MoveLocal(*cam, Vec3{p.x, p.y, row->target}, dominoAnimationSpeed);
      planned = std::min(planned, row->target);
    }
    // A board too large for its area at that depth (a long arm to one side) steps the
    // camera further out, to the nearest of the tables' depths where it fits (or the
    // farthest); at the depth it ends at, the camera moves as little as keeps the board in
    // its area (the three-tile row comes nearer, so a pan made farther out may not).
    if (!extent)
      return;
    const auto fits = [&](float cameraZ) {
      const float s = BoardScale(cameraZ, extent->z);
      // Without the test for a positive scale, the 0 that BoardScale returns on failure would make
      // a board of any size seem to fit.
      return s > 0 && (extent->right - extent->left) * s <= area.right - area.left &&
             (extent->top - extent->bottom) * s <= area.top - area.bottom;
    };
    float out = planned;
    if (!fits(planned)) {
      // Depths no farther than the planned one are passed over. `out` is set before each test, so
      // when nothing fits it is left at the farthest step. From -600 offline, the next tried are
      // -700 and then -750.
      for (const float step : DepthSteps(depthTable)) {
        if (step < planned) {
          out = step;
          if (fits(step))
            break;
        }
      }
    }
    // Both axes are fitted at the depth the camera will end at, because a pan that is enough here
    // may be too much or too little there.
    const Vec3 kept{fitX(p.x, out), fitY(p.y, out), out};
    if (kept.x != p.x || kept.y != p.y || out != planned)
      tweens.MoveLocal(*cam, kept, dominoAnimationSpeed);
    return;
  }
  if (*allignCamera == "VERTICAL" || *allignCamera == "BOTH") {
    // The mean takes in the centre tile and the up and down arms, so it leans toward the longer
    // arm: tiles at y 640, 712 and 784 give 712. x and depth stay as they are.
    const Vec3 m = mean(true, false);
    tweens.MoveLocal(*cam, Vec3{p.x, fitY(m.y, p.z), p.z}, dominoAnimationSpeed);
    CameraHandlerCoroutine(*allignCamera == "BOTH" ? std::optional<std::string>("HORIZONTAL")
                                                   : std::nullopt);
  } else if (*allignCamera == "HORIZONTAL") {
    const Vec3 m = mean(false, true);
    // y is passed on as read at the start of this step, so the vertical pan made before it is
    // kept.
    tweens.MoveLocal(*cam, Vec3{fitX(m.x, p.z), p.y, p.z}, dominoAnimationSpeed);
    CameraHandlerCoroutine(std::nullopt);
  }
}

}  // namespace quarzel
