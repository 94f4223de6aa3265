/*
 * Creates the object tree of a match table and returns handles to the parts that are changed
 * during play. BuildMatchTable makes three roots, the board, the camera and the hud, and the
 * smaller builders hang seats, markers, emoji and notices under them. The order matters: the
 * hands' parent and the deck come before the tiles and seats that use them, and the filled refs
 * are copied into two board components at the very end. Pictures kept in function statics are made
 * on first use and shared by later tables. Child order and object names are part of the contract,
 * since animation clips and the presenter look children up by them.
 */
#include "engine/presentation/table_builder.h"

#include <algorithm>
#include <string>

#include "engine/presentation/art/emoji.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/art/tile_faces.h"
#include "engine/presentation/art/turn_marker.h"
#include "engine/presentation/art/ui_pieces.h"
#include "engine/presentation/board_face_levels.h"
#include "engine/presentation/board_target_keeper.h"
#include "engine/presentation/camera_gestures.h"
#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/emoji.h"
#include "engine/presentation/felt_resolution.h"
#include "engine/presentation/player_icon.h"
#include "engine/presentation/screen_fixed_parent.h"
#include "engine/presentation/table_layout.h"
#include "engine/rules/board.h"
#include "platform/engine/animator.h"
#include "platform/engine/button.h"
#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

using table_layout::kCameraHome;

template <typename T>
std::weak_ptr<T> Weak(T& component) {
  // The component must already be owned by a shared pointer. The result does not keep it alive, so
  // holders have to test it before use.
  return std::static_pointer_cast<T>(component.shared_from_this());
}

PicturePtr Share(Picture p) {
  return std::make_shared<const Picture>(std::move(p));
}

// The position is local to the parent, so the same numbers mean canvas pixels under the hud but
// offsets from the middle under a card or the hands.
GameObject& Make(Engine& engine, const std::string& name, GameObject* parent, Vec3 at, Vec2 size) {
  GameObject& o = engine.CreateObject(name, parent);
  o.transform.localPosition = at;
  o.transform.size = size;
  return o;
}

// Raycasts are off by default; among the images made here the buttons and the emoji panel ask for
// them.
Image& AddImage(GameObject& o, PicturePtr picture, Color color = {}, bool raycast = false) {
  Image& image = o.AddComponent<Image>();
  image.picture = std::move(picture);
  image.color = color;
  image.raycastTarget = raycast;
  return image;
}

Text& AddText(GameObject& o, const std::string& text, int size, bool bold, Color color,
              TextAnchor alignment = TextAnchor::MiddleCenter) {
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.bold = bold;
  t.color = color;
  t.alignment = alignment;
  t.wrap = false;
  return t;
}

// Canvas pixels to the local space of the screen-fixed hand parent.
Vec3 ScreenToHandLocal(Vec2 screen) {
  // The hands' parent has its origin at the middle of the 720 x 1280 screen. The stock at (488,
  // 232) becomes (128, -408).
  return Vec3{screen.x - 360, screen.y - 640, 0};
}

// Stacks the marker's pieces in one ring-sized object and leaves it inactive with its animator
// off. The pieces are children in the order of the picture list, which the clip below and the
// presenter's recolouring depend on.
void BuildTurnMarker(Engine& engine, GameObject& icon, PlayerIcon& playerIcon) {
  constexpr float kRing = table_layout::kTurnRingSize;
  GameObject& marker = Make(engine, "timerImage", &icon, {0, 0, 0}, {kRing, kRing});
  static const auto pieces = art::TurnMarkerPieces();  // shared by the four seats
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    GameObject& piece =
        Make(engine, "Piece" + std::to_string(i), &marker, {0, 0, 0}, {kRing, kRing});
    Image& image = AddImage(piece, pieces[i]);
    // Piece 1 is the part that empties, so it is given a radial fill. The clip finds it again as
    // Child(1); inserting a piece before it would break the sweep.
    if (i == 1) {
      image.filled = true;
      image.fillMethod = FillMethod::Radial360;
      image.fillClockwise = true;
    }
  }
  // The clip is one second long so that its time is also the emptied fraction: at t = 0.25 the
  // fill is 0.75. The presenter stretches it to the turn's length through the animator's speed,
  // finding it by the name "TimerAnim".
  Animator& animator = marker.AddComponent<Animator>();
  // One sweep: the ring empties clockwise over the clip's length.
  animator.AddClip({"TimerAnim", 1.0, false, [](GameObject& o, double t) {
                      if (GameObject* sweep = o.Child(1)) {
                        if (auto* image = sweep->GetComponent<Image>()) {
                          image->fillAmount = static_cast<float>(1.0 - t);
                        }
                      }
                    }});
  animator.SetEnabled(false);
  marker.SetActive(false);
  playerIcon.timerImage = marker.Handle();
}

// The bubble hangs under the seat's icon and goes where the icon goes. The picker panel, made for
// the person's seat alone, hangs under the hud and is placed in canvas pixels.
void BuildEmoji(Engine& engine, GameObject& icon, GameObject& hud, bool withPanel) {
  GameObject& holder = Make(engine, "Emoji", &icon, {0, 0, 0}, {1, 1});
  Emoji& emoji = holder.AddComponent<Emoji>();
  static const auto emojiSet = art::EmojiSet();
  emoji.emojis = emojiSet;
  GameObject& bubble = Make(engine, "emojiMsg", &holder, {40, 58, 0}, {70, 70});
  AddImage(bubble, nullptr, Color{255, 255, 255, 235});
  GameObject& shown = Make(engine, "emojiToShow", &bubble, {0, 0, 0}, {58, 58});
  AddImage(shown, nullptr);
  bubble.SetActive(false);
  emoji.emojiMsg = bubble.Handle();
  emoji.emojiToShow = shown.Handle();
  if (!withPanel)
    return;
  GameObject& panel = Make(engine, "EmojiPanel", &hud, {250, 520, 0}, {440, 170});
  static const PicturePtr panelBackground =
      Share(art::PanelBackground(440, 170, art::ArtTheme::Light));
  AddImage(panel, panelBackground, Color{255, 255, 255, 245}, true);
  for (int i = 0; i < static_cast<int>(emoji.emojis.size()); ++i) {
    // Six to a row.
    const int column = i % 6;
    const int row = i / 6;
    // Columns run from -180 to 180 in steps of 72, even about the panel's middle, and rows start
    // at 38 and go down by 76. Emoji 7 is column 1, row 1, and sits at (-108, -38).
    const float x = -180.0F + 72.0F * static_cast<float>(column);
    const float y = 38.0F - 76.0F * static_cast<float>(row);
    GameObject& b = Make(engine, "Emoji" + std::to_string(i), &panel, {x, y, 0}, {62, 62});
    AddImage(b, emoji.emojis[static_cast<std::size_t>(i)], {}, true);
    // The index is captured by value because the loop variable changes; the component is captured
    // by reference, as the one that handles the choice.
    emoji.Listen(b.AddComponent<Button>().onClick, [&emoji, i] { emoji.SelectedEmoji(i); });
  }
  panel.SetActive(false);
  emoji.showEmojiPanel = panel.Handle();
}

// Builds one seat's card, icon and hand slots and returns the handles to them. Seat 0 is the
// person. The card and the icon are separate children of the hud, so moving one does not carry the
// other along.
SeatView BuildSeat(Engine& engine, int seat, GameObject& hud, GameObject& hands) {
  SeatView view;
  const Color ink{250, 244, 228, 255};
  const Vec2 size = table_layout::kPanelSize[seat];
  const bool person = seat == 0;
  // The card: child 0 the name label, child 1 the score; the icon sits over its left end.
  GameObject& panel = Make(engine, "player" + std::to_string(seat + 1), &hud,
                           {table_layout::kPanel[seat].x, table_layout::kPanel[seat].y, 0}, size);
  // All seats share this one picture, drawn at 300 x 80, while the card's own size comes from the
  // layout.
  static const PicturePtr card = Share(art::SeatCard(300, 80));
  AddImage(panel, card);
  // The name on the upper line, the score under it.
  constexpr float kIconRoom = 74;  // the picture with its ring
  // What is left of the card after the icon and a right margin of 12. For a card 228 wide the text
  // is 142 wide and centred at x = 31, so it runs from -40 to 102.
  const float textWidth = size.x - kIconRoom - 12;
  const float textX = -size.x / 2 + kIconRoom + textWidth / 2;
  GameObject& name = Make(engine, "Name", &panel, {textX, 14, 0}, {textWidth, 28});
  view.nameLabel = Weak(AddText(name, "Player :", 16, true, ink, TextAnchor::MiddleLeft));
  GameObject& score = Make(engine, "Score", &panel, {textX, -15, 0}, {textWidth, 32});
  view.scoreText =
      Weak(AddText(score, "0", 26, true, Color{255, 214, 102, 255}, TextAnchor::MiddleLeft));
  view.panel = panel.Handle();

  // A canvas position, not an offset within the card: seat 0 gives 126 - 114 + 40 = 52 across and
  // 232 up.
  const Vec2 iconAt = table_layout::IconAt(seat);
  const float avatarSize = table_layout::kAvatarSize;
  GameObject& icon = Make(engine, "player" + std::to_string(seat + 1) + "Icon", &hud,
                          {iconAt.x, iconAt.y, 0}, {avatarSize, avatarSize});
  PlayerIcon& playerIcon = icon.AddComponent<PlayerIcon>();
  GameObject& avatar = Make(engine, "avatarImage", &icon, {0, 0, 0}, {avatarSize, avatarSize});
  // Round inside the turn ring, whatever the shape of the player's picture.
  AddImage(avatar, nullptr).mask = MaskShape::Round;
  DynamicImage& dynamic = avatar.AddComponent<DynamicImage>();
  dynamic.rectWidth = avatarSize;
  dynamic.rectHeight = avatarSize;
  dynamic.RemoveImage();
  playerIcon.avatarImage = Weak(dynamic);
  // The card's label names the seat; the icon keeps its own name text for the online
  // table's seat code but does not draw it a second time.
  GameObject& label = Make(engine, "playerNameText", &icon, {0, -48, 0}, {150, 24});
  playerIcon.playerNameText = Weak(AddText(label, "", 16, true, ink));
  label.SetActive(false);
  BuildTurnMarker(engine, icon, playerIcon);
  BuildEmoji(engine, icon, hud, person);
  // The master countdown's whole seconds, on the ring's foot.
  GameObject& seconds = Make(engine, "Seconds", &icon, {0, -32, 0}, {46, 22});
  AddImage(seconds, nullptr, Color{12, 14, 18, 220});
  // The presenter finds this badge by the name "Seconds" and its text as child 0, so keep the
  // label as its first child.
  AddText(Make(engine, "Text", &seconds, {0, 0, 0}, {46, 22}), "", 16, true, ink);
  seconds.SetActive(false);
  view.icon = Weak(playerIcon);

  // Slots are empty objects that hold just a place, a turn and a scale for the presenter to copy
  // onto tiles. They share the hands' parent with the tiles in hand, so their local positions can
  // be used for a tile unchanged. Seat 0's slot 4 is at (360, 104) on screen, hence (0, -536)
  // here.
  for (int k = 0; k < table_layout::kHandSlots; ++k) {
    const auto slot = table_layout::HandSlot(seat, k);
    GameObject& s =
        Make(engine, "Slot" + std::to_string(k), &hands, ScreenToHandLocal(slot.screen), {65, 130});
    s.transform.localRotation = slot.rotation;
    s.transform.localScale = {slot.scale, slot.scale, 1};
    view.slots.push_back(s.Handle());
  }
  return view;
}

// All three notices begin hidden. The first two have a text inside a ground, so the presenter
// shows and hides the text's parent; the points gain has no ground and is switched by itself.
void BuildNotices(Engine& engine, GameObject& hud, TableRefs& refs) {
  const Color ink{250, 244, 228, 255};
  // A step of play, at the foot of the board near the person's eye.
  GameObject& notice = Make(engine, "Notice", &hud,
                            {table_layout::kNotice.x, table_layout::kNotice.y, 0}, {340, 44});
  static const PicturePtr pill = Share(art::SeatCard(340, 44, 0.85F));
  AddImage(notice, pill);
  GameObject& noticeText = Make(engine, "Text", &notice, {0, 0, 0}, {320, 40});
  refs.notice = Weak(AddText(noticeText, "", 24, true, ink));
  notice.SetActive(false);
  // The end of a round: why, and the scores, in the middle of the board.
  GameObject& banner = Make(engine, "RoundBanner", &hud, {360, 660, 0}, {560, 160});
  static const PicturePtr ground = Share(art::SeatCard(560, 160, 0.94F));
  AddImage(banner, ground);
  GameObject& title = Make(engine, "Title", &banner, {0, 34, 0}, {470, 50});
  refs.roundTitle = Weak(AddText(title, "", 32, true, Color{255, 214, 102, 255}));
  // Clear of the ground's round ends; four seats' scores take a second line.
  GameObject& scores = Make(engine, "Scores", &banner, {0, -32, 0}, {460, 62});
  refs.roundScores = Weak(AddText(scores, "", 21, true, ink));
  banner.SetActive(false);
  // Points a placement scored, rising from the tile.
  GameObject& gain = Make(engine, "PointsGain", &hud, {360, 640, 0}, {140, 60});
  refs.pointsGain = Weak(AddText(gain, "", 44, true, Color{255, 214, 102, 255}));
  gain.SetActive(false);
}

}  // namespace

// The callbacks are copied into the click handlers, so the struct passed in need not outlive this
// call.
TableRefs BuildMatchTable(Engine& engine, const TableCallbacks& callbacks) {
  TableRefs refs;

  // Board: felt, centre point, markers, targets.
  GameObject& board = Make(engine, "Board", nullptr, {0, 0, 0}, {1, 1});
  board.tag = "Global Parent";
  engine.DontDestroyOnLoad(board);
  refs.dominoGlobalParent = board.Handle();
  GameObject& centre =
      Make(engine, "centerReferencePoint", &board, {kCameraHome.x, kCameraHome.y, 0}, {1, 1});
  refs.centerReferencePoint = centre.Handle();
  // These three lists and the refs arrays share one index order: 0 and 1 are the vertical arms, 2
  // and 3 the horizontal ones. The tests for i >= 2 below rest on that.
  const char* armNames[4] = {"up", "down", "right", "left"};
  const char* targetNames[4] = {"UpTarget", "DownTarget", "RightTarget", "LeftTarget"};
  const char* sides[4] = {"UP", "DOWN", "RIGHT", "LEFT"};
  for (int i = 0; i < 4; ++i) {
    GameObject& marker = Make(engine, std::string(armNames[i]) + "TargetDomino", &board,
                              {kCameraHome.x, kCameraHome.y, 0}, {1, 1});
    refs.markers[static_cast<std::size_t>(i)] = marker.Handle();
    GameObject& target =
        Make(engine, targetNames[i], &board, {kCameraHome.x, kCameraHome.y, 0}, {65, 130});
    if (i >= 2)
      target.transform.localRotation = 90;
    static const PicturePtr mark = Share(art::ButtonBackground(130, 260, art::ArtTheme::Light));
    Image& image = AddImage(target, mark, Color{255, 255, 255, 150}, true);
    image.sortingOrder = 10;
    Button& button = target.AddComponent<Button>();
    // The pointer is to a string literal, so it stays valid in the handler after the array itself
    // is gone.
    const char* side = sides[i];
    auto onTarget = callbacks.onTarget;
    button.Listen(button.onClick, [onTarget, side] {
      // An unset callback makes the click do nothing, where calling an empty std::function would
      // throw.
      if (onTarget)
        onTarget(side);
    });
    Animator& animator = target.AddComponent<Animator>();
    // One full sine over the 0.8 s loop: scale 1 at the start, 1.08 at 0.2 s, 0.92 at 0.6 s and 1
    // again at the end, so the repeat shows no jump.
    animator.AddClip({"Highlight", 0.8, true, [](GameObject& o, double t) {
                        const float pulse =
                            1.0F + 0.08F * static_cast<float>(std::sin(t / 0.8 * 6.2831853));
                        o.transform.localScale = {pulse, pulse, 1};
                      }});
    animator.SetEnabled(false);
    GameObject& label = Make(engine, "Points", &target, {0, 0, 0}, {80, 60});
    if (i >= 2)
      label.transform.localRotation = -90;
    // On the right and left targets the label's -90 undoes the target's 90, so the number reads
    // upright. Its sorting order is one above the target's image.
    Text& points = AddText(label, "", 30, true, Color{40, 24, 0, 255});
    points.sortingOrder = 11;
    label.SetActive(false);
    target.SetActive(false);
    refs.targets[static_cast<std::size_t>(i)] =
        TargetView{target.Handle(), Weak(button), Weak(animator), Weak(image), Weak(points)};
  }

  // Camera, with the hands and stock fixed on screen.
  GameObject& cam = Make(engine, "Main Camera", nullptr, {kCameraHome.x, kCameraHome.y, 0}, {1, 1});
  cam.tag = "MainCamera";
  engine.DontDestroyOnLoad(cam);
  Camera& camera = cam.AddComponent<Camera>();
  refs.cameraObject = cam.Handle();
  refs.camera = Weak(camera);
  cam.AddComponent<CameraMovement>();
  // A plain pointer is enough here because the camera and the zoom are components of the same
  // object.
  cam.AddComponent<PinchZoom>().targetCamera = &camera;
  // Being a child of the camera, this parent carries the hands, the stock and the felt along when
  // the camera pans or backs off.
  GameObject& hands = Make(engine, "HandsAndStock", &cam, {0, 0, 0}, {1, 1});
  hands.tag = "Local Parent";
  hands.AddComponent<ScreenFixedParent>();
  refs.dominoLocalParent = hands.Handle();
  // The felt rides with the camera so it always fills the screen at its own resolution.
  GameObject& felt = Make(engine, "TableBackground", &hands, {0, 0, 0}, {720, 1280});
  felt.tag = "TableBackground";
  // Plain green until a theme's felt is laid on it (drawn once, on first use).
  AddImage(felt, nullptr, Color{46, 125, 79, 255}).sortingOrder = -100;
  felt.AddComponent<FeltResolution>();
  // The felt's picture is left empty on purpose: SetDominoesTexture takes that as the sign that no
  // felt has been chosen yet.
  refs.background = felt.Handle();
  GameObject& deck = Make(engine, "dominoDeckPosition", &hands,
                          ScreenToHandLocal(table_layout::kStock), {65, 130});
  // Half size in the stock; the tiles below copy this place and scale, so the deck has to be
  // complete before they are made.
  deck.transform.localScale = {0.5F, 0.5F, 1};
  refs.dominoDeckPosition = deck.Handle();

  // Tiles: "Back Side" (the base image, with the back's pattern over it) and "Face".
  static const PicturePtr backLight = Share(art::TileBack(art::ArtTheme::Light));
  for (int i = 0; i < rules::kDominoCount; ++i) {
    GameObject& tile = Make(engine, "Domino " + std::to_string(i), &hands,
                            deck.transform.localPosition, {65, 130});
    tile.transform.localScale = deck.transform.localScale;
    // The order of the two children says which way up the tile is. With the back made first, the
    // face comes after it and the tile counts as face up. The pattern is a child of the back so
    // that both change places together.
    GameObject& back = Make(engine, "Back Side", &tile, {0, 0, 0}, {65, 130});
    AddImage(back, nullptr);
    GameObject& pattern = Make(engine, "Pattern", &back, {0, 0, 0}, {65, 130});
    AddImage(pattern, backLight);
    GameObject& face = Make(engine, "Face", &tile, {0, 0, 0}, {65, 130});
    AddImage(face, nullptr);
    // The presenter's TileObject reads this array by domino id.
    refs.tiles[static_cast<std::size_t>(i)] = tile.Handle();
  }

  // Screen-space controls over the table; menus draw above it.
  GameObject& hud =
      Make(engine, "MatchTableHud", nullptr, {0, 0, 0}, {720, 1280});  // children in canvas pixels
  engine.DontDestroyOnLoad(hud);
  hud.AddComponent<Canvas>().sortOrder = -10;
  refs.hud = hud.Handle();
  // The stock: a small tile back with its count beside it.
  GameObject& stockBadge = Make(engine, "StockCount", &hud,
                                {table_layout::kStock.x, table_layout::kStock.y, 0}, {34, 64});
  static const PicturePtr backDark = Share(art::TileBack(art::ArtTheme::Dark));
  AddImage(stockBadge, backDark);
  GameObject& stockText = Make(engine, "Count", &stockBadge, {62, 0, 0}, {84, 30});
  refs.stockCount =
      Weak(AddText(stockText, "", 20, true, Color{255, 240, 200, 255}, TextAnchor::MiddleLeft));
  for (int seat = 0; seat < 4; ++seat) {
    refs.seats[static_cast<std::size_t>(seat)] = BuildSeat(engine, seat, hud, hands);
  }
  // The buttons have a common parent so that the whole row can be switched at once.
  GameObject& buttons = Make(engine, "gamePlayButtons", &hud, {0, 0, 0}, {1, 1});
  for (int k = 0; k < table_layout::kHandSlots; ++k) {
    // The same slots as the person's tiles, but in canvas pixels because the parent is under the
    // hud. A change to HandSlot therefore moves tiles and buttons together.
    const auto slot = table_layout::HandSlot(0, k);
    GameObject& b = Make(engine, "Tile" + std::to_string(k + 1), &buttons,
                         {slot.screen.x, slot.screen.y, 0}, {66, 132});
    // With no picture and alpha 1 of 255, the button leaves the tile beneath it in plain view.
    AddImage(b, nullptr, Color{255, 255, 255, 1}, true);
    Button& button = b.AddComponent<Button>();
    auto onTile = callbacks.onTileButton;
    // Slots count from 0 but the callback from 1, so the leftmost tile reports 1.
    button.Listen(button.onClick, [onTile, k] {
      if (onTile)
        onTile(k + 1);
    });
    refs.tileButtons.push_back(Weak(button));
  }
  buttons.SetActive(false);
  refs.gamePlayButtons = buttons.Handle();
  BuildNotices(engine, hud, refs);
  static const PicturePtr autoCamera = Share(art::CameraModeIcon(true));
  static const PicturePtr manualCamera = Share(art::CameraModeIcon(false));
  refs.autoCameraSprite = autoCamera;
  refs.manualCameraSprite = manualCamera;
  GameObject& camButton =
      Make(engine, "cameraButton", &hud,
           {table_layout::kCameraButton.x, table_layout::kCameraButton.y, 0}, {64, 64});
  // The table starts with the automatic camera's picture; SetCamera changes it with the mode.
  refs.cameraButtonImage = Weak(AddImage(camButton, refs.autoCameraSprite, {}, true));
  Button& cameraButton = camButton.AddComponent<Button>();
  auto onCamera = callbacks.onCameraButton;
  cameraButton.Listen(cameraButton.onClick, [onCamera] {
    if (onCamera)
      onCamera();
  });
  refs.cameraButton = Weak(cameraButton);
  // Both components take a copy of refs, so any handle filled in after this point would be missing
  // from theirs.
  board.AddComponent<BoardTargetKeeper>().refs = refs;
  board.AddComponent<BoardFaceLevels>().refs = refs;
  return refs;
}

}  // namespace quarzel
