/*
 * Builds the settings screen and keeps its controls in step with the stored preferences. The
 * static builder lays out a game panel and a network panel under two tabs, stores weak handles to
 * the parts that change later, and binds the controls to handler methods. A choice or switch is
 * written to the preferences first and then drawn again from what is stored, so a widget's own
 * state is not relied on; enabling the screen repeats that drawing. Updates follow the connection
 * state and the offered regions, rebuilding the region rows when the list differs. A tab change
 * sends one panel out at once and brings the other in after a short hold, and the leaving panel
 * takes its position from the arriving one.
 */
#include "app/screens/settings_screen_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/ads/ads_manager.h"
#include "app/game_screen.h"
#include "app/ports/room_connection_port.h"
#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "app/vibration_state.h"
#include "engine/game_manager.h"
#include "engine/presentation/art/tile_faces.h"
#include "online/network/network_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/slider.h"
#include "platform/engine/text.h"
#include "platform/engine/toggle.h"
#include "platform/services/device_services.h"

namespace quarzel {
namespace {

constexpr const char* kNoConnection = "Internet connection interrupted";
constexpr double kPanelMove = 0.2;
// The wait before the selected panel comes in.
constexpr double kPanelHold = 0.21;

// The token is what gets stored as the chosen server and is matched against the names the service
// offers; the name is only for display.
struct Region {
  const char* name;
  const char* token;
};

// Each has its flag (ui::RegionFlag).
constexpr Region kRegions[] = {
    {"Europe", "eu"}, {"USA, East", "us"}, {"USA, West", "usw"},
    {"Asia", "asia"}, {"Japan", "jp"},     {"South America", "sa"},
};

// Does nothing when the handle is empty, the object is gone or it has no Image, so callers can
// pass a handle without testing it first.
void SetImageColor(const std::weak_ptr<GameObject>& o, Color c) {
  if (auto p = o.lock()) {
    if (auto* image = p->GetComponent<Image>())
      image->color = c;
  }
}

// The selected tab stands out beyond its marker: a lighter ground and a full-strength
// label, the other one sunk and dimmed.
void StyleTabs(const std::weak_ptr<GameObject>& selected, const std::weak_ptr<GameObject>& other) {
  auto style = [](const std::weak_ptr<GameObject>& tab, bool on) {
    auto o = tab.lock();
    if (!o)
      return;
    if (auto* ground = o->GetComponent<Image>())
      ground->color = on ? Color{255, 255, 255, 70} : Color{0, 0, 0, 60};
    // The label is looked up by the name Build gives it, so a rename there would leave the text
    // undimmed with no error to show for it.
    if (GameObject* label = o->Find("Label"))
      label->GetComponent<Text>()->color.a = on ? 255 : 150;
  };
  style(selected, true);
  style(other, false);
}

void SetPicture(const std::weak_ptr<GameObject>& o, const PicturePtr& picture) {
  if (auto p = o.lock()) {
    if (auto* image = p->GetComponent<Image>())
      image->picture = picture;
  }
}

// The result does not keep the object alive, because the lock ends on return. Use it at once and
// do not store it; GetSlider and GetToggle work the same way.
Animator* GetAnimator(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p ? p->GetComponent<Animator>() : nullptr;
}

// Centred at -60 and 480 wide, the text starts at -300, which is 30 inside the left edge of a
// 660-wide panel.
void Header(GameObject& panel, const std::string& name, const std::string& text, float y) {
  ui::AddText(panel, name, text, {-60, y}, {480, 50}, 28, true, ui::TextRole::OnPanel,
              TextAnchor::MiddleLeft);
}

// The two panels move as one strip: the panel leaving holds its place until the one
// coming in starts (its move is started a little later) and then rides beside it at a
// panel's pitch, so the screen never shows an empty panel area between them.
void AddPanelMoves(GameObject& panel, Vec3 up, Vec3 down, const std::weak_ptr<GameObject>& partner,
                   Vec3 partnerUp) {
  Animator& animator = panel.AddComponent<Animator>();
  // Panel moves run on unscaled time, so they do not depend on the game's time scale.
  animator.unscaledTime = true;
  // The end points are captured by value because the clip runs long after this function has
  // returned.
  auto slide = [](Vec3 from, Vec3 to) {
    return [from, to](GameObject& o, double t) {
      // Clamping holds the panel at its end point if a frame lands past the move's length: at t =
      // 0.25 the ratio 1.25 becomes 1.
      const double moving = std::clamp(t / kPanelMove, 0.0, 1.0);
      o.transform.localPosition =
          Vec3::Lerp(from, to, Evaluate(Ease::easeInOutQuad, static_cast<float>(moving)));
    };
  };
  // With the present values this is 0.56 s. The partner normally starts at 0.21 and arrives at
  // 0.41, so 0.15 s is left for late frames before the leaving panel is put at its hidden place
  // regardless.
  constexpr double kLeave = kPanelHold + kPanelMove + 0.15;  // room for a late partner
  // This clip has no timing curve of its own: it reads the partner's position each time, so the
  // partner's easing and any late start carry over to this panel.
  auto leave = [up, down, partner, partnerUp](GameObject& o, double t) {
    auto other = partner.lock();
    // When the time is up the panel goes to its hidden place. Without a partner to follow, it
    // stays in the shown place until then.
    if (t >= kLeave || !other) {
      o.transform.localPosition = t >= kLeave ? up : down;
      return;
    }
    // Where the partner has come from its hidden place, this panel has gone towards its own.
    const Vec3 travelled = other->transform.localPosition - partnerUp;
    // With the screen's values the pitch is |720 - 0| = 720. If the network panel has come from
    // 720 to 360, it has travelled 360, k is 0.5, and the game panel stands at -360, still 720 to
    // its left.
    const float pitch = std::fabs(partnerUp.x - down.x);
    // A zero pitch would divide by zero, so it counts as a finished move.
    const float k = pitch > 0 ? std::clamp(std::fabs(travelled.x) / pitch, 0.0F, 1.0F) : 1.0F;
    o.transform.localPosition = Vec3::Lerp(down, up, k);
  };
  // Resting until the first tab change; the screen places the panels itself.
  animator.AddClip(AnimationClip{"idle", 0, false, {}});
  // The clip names double as trigger names: DisplaySettings sets "moveUp" to send a panel away and
  // "moveDown" to bring one in, whatever the direction on screen.
  animator.AddClip(AnimationClip{"moveUp", kLeave, false, leave});
  animator.AddClip(AnimationClip{"moveDown", kPanelMove, false, slide(up, down)});
  animator.AddTransition("moveUp", "moveUp");
  animator.AddTransition("moveDown", "moveDown");
}

}  // namespace

GameObject& SettingsScreenHandler::Build(Engine&, GameObject& canvas) {
  using H = SettingsScreenHandler;
  GameObject& root = ui::ScreenRoot(canvas, "SettingsScreen", false);
  auto& h = root.AddComponent<H>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.35;
  // The whole screen slides in from 720 to the right of its resting centre.
  anim.StartingValue = {1080, 640, 0};
  anim.EndingValue = {360, 640, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  // The pictures have to be set before the panels are built, since BuildGamePanel and
  // BuildNetworkPanel copy them into the switches and the drop-down button.
  h.onToggleSprite = ui::ToggleSprite(true);
  h.offToggleSprite = ui::ToggleSprite(false);
  h.upSprite = ui::IconPicture(ui::Icon::ChevronUp);
  h.downSprite = ui::IconPicture(ui::Icon::ChevronDown);

  Button* back = nullptr;
  ui::TitleBar(root, "Settings", &back);
  Bind<H>(*back, h, [](H& s) { s.OnBackButtonClick(); });

  struct Tab {
    const char* name;
    const char* label;
    const char* type;
    float x;
  };
  for (const Tab& tab : {Tab{"GameSettingsButton", "GAME", "GAME", -165},
                         Tab{"NetworkSettingsButton", "NETWORK", "NETWORK", 165}}) {
    GameObject& o = ui::Node(root, tab.name, {tab.x, 468}, {300, 72});
    Image& ground = o.AddComponent<Image>();
    ground.picture = ui::RoundedFill(300, 72, 36);
    ground.color = Color{0, 0, 0, 60};
    ground.raycastTarget = true;
    Button& b = o.AddComponent<Button>();
    // The marker must stay the tab's first child: OnEnable and DisplaySettings recolour it through
    // Child(0), not by name.
    ui::AddImage(o, "Marker", {0, -30}, {200, 8}, ui::RoundedFill(200, 8, 4), ui::kWhite)
        .preserveAspect = false;
    ui::AddText(o, "Label", tab.label, {0, 4}, {280, 56}, 28, true, ui::TextRole::OnBackground);
    // Copied into a string of its own, which the click handler then holds by value.
    const std::string type = tab.type;
    Bind<H>(b, h, [type](H& s) { s.OnSettingsButtonClick(type); });
    (std::string(tab.type) == "GAME" ? h.gameSettingsButton : h.networkSettingsButton) = o.Handle();
  }

  GameObject& game = ui::Panel(root, "GameSettingsPanel", {0, -40}, {660, 940});
  h.gameSettingsAnimator = game.Handle();
  h.BuildGamePanel(game);
  // The network panel starts in its hidden place. At a pitch of 720 the two 660-wide panels keep a
  // gap of 60 between them while they move.
  GameObject& network =
      ui::Panel(root, "NetworkSettingsPanel", {h.upPosition.x, h.upPosition.y}, {660, 940});
  // The game tab is the left one: its panel leaves to the left, the network panel to the
  // right.
  const Vec3 gameUp{-h.upPosition.x, h.upPosition.y, h.upPosition.z};
  // Both panels must exist by now, because each one's leaving clip needs the other's handle and
  // the place the other comes from.
  AddPanelMoves(game, gameUp, h.downPosition, network.Handle(), h.upPosition);
  AddPanelMoves(network, h.upPosition, h.downPosition, game.Handle(), gameUp);
  h.networkSettingsAnimator = network.Handle();
  h.BuildNetworkPanel(network);

  h.messages.Build(root, MessagePanelOptions{4.0, true, true, false});
  return root;
}

void SettingsScreenHandler::BuildGamePanel(GameObject& panel) {
  using H = SettingsScreenHandler;
  H& h = *this;
  Header(panel, "ModeLabel", "Dark theme", 400);
  GameObject& mode = ui::Node(panel, "ModeButton", {230, 400}, {120, 64});
  // Only a starting picture. DisplayModeSprite replaces it when the stored mode is light or dark
  // and leaves it alone for any other value; the vibration switch below works the same way.
  mode.AddComponent<Image>().picture = offToggleSprite;
  mode.GetComponent<Image>()->raycastTarget = true;
  Bind<H>(mode.AddComponent<Button>(), h, [](H& s) { s.OnModeButtonClick(); });
  modeButton = mode.Handle();

  Header(panel, "VibrationLabel", "Vibration", 320);
  GameObject& vib = ui::Node(panel, "VibrationButton", {230, 320}, {120, 64});
  vib.AddComponent<Image>().picture = onToggleSprite;
  vib.GetComponent<Image>()->raycastTarget = true;
  Bind<H>(vib.AddComponent<Button>(), h, [](H& s) { s.OnVibrationButtonClick(); });
  vibrationButton = vib.Handle();

  ui::AddText(panel, "MusicLabel", "Music", {-220, 245}, {160, 50}, 28, true, ui::TextRole::OnPanel,
              TextAnchor::MiddleLeft);
  Slider& music = ui::AddSlider(panel, "MusicSlider", {80, 245}, {380, 56});
  // The listener ignores the value it is given and the handler reads the slider itself, so the
  // slider's handle has to be stored for a change to have an effect.
  Listen(music.onValueChanged, [this](float) { OnMusicSliderValueChange(); });
  musicSlider = music.Object().Handle();
  ui::AddText(panel, "SFXLabel", "Effects", {-220, 175}, {160, 50}, 28, true, ui::TextRole::OnPanel,
              TextAnchor::MiddleLeft);
  Slider& sfx = ui::AddSlider(panel, "SFXSlider", {80, 175}, {380, 56});
  Listen(sfx.onValueChanged, [this](float) { OnSFXSliderValueChange(); });
  sfxSlider = sfx.Object().Handle();

  // The new on/off state is dropped on purpose: a click in either direction means "choose this
  // one". The handler stores the choice and redraws the group, so clicking the toggle that is
  // already on leaves it on.
  auto bindToggle = [&](Toggle& t, std::function<void(H&)> call) {
    Listen(t.onValueChanged, [this, call = std::move(call)](bool) { call(*this); });
    return t.Object().Handle();
  };
  Header(panel, "DifficultyLabel", "Placement help", 105);
  const char* levels[3] = {names::kEasy, names::kMedium, names::kHard};
  // The slots run parallel to the levels, so the toggle at index i ends up in the member that
  // DisplayDifficultyModeToggle compares with the same level.
  std::weak_ptr<GameObject>* levelSlots[3] = {&easyModeToggle, &mediumModeToggle, &hardModeToggle};
  for (int i = 0; i < 3; ++i) {
    const std::string level = levels[i];
    *levelSlots[i] =
        bindToggle(ui::AddChoiceToggle(panel, level + "ModeToggle", level,
                                       {-205 + 205.0F * static_cast<float>(i), 45}, {190, 66}),
                   [level](H& s) { s.OnDifficultyModeToggleClick(level); });
  }
  Header(panel, "WinningPointsLabel", "Winning points", -35);
  const int points[3] = {50, 100, 150};
  const char* pointNames[3] = {"FiftyPointsToggle", "HunderedPointsToggle", "OneFiftyPointsToggle"};
  // The centres fall at -205, 0 and 205; with a width of 190 that leaves 15 between neighbours.
  // The order here must match the points array.
  std::weak_ptr<GameObject>* pointSlots[3] = {&fiftyPointsToggle, &hunderedPointsToggle,
                                              &oneFiftyPointsToggle};
  for (int i = 0; i < 3; ++i) {
    const int p = points[i];
    *pointSlots[i] =
        bindToggle(ui::AddChoiceToggle(panel, pointNames[i], std::to_string(p),
                                       {-205 + 205.0F * static_cast<float>(i), -95}, {190, 66}),
                   [p](H& s) { s.OnWinningPointsToggleClick(p); });
  }
  Header(panel, "DominoLabel", "Tile style", -175);
  for (int i = 0; i < 2; ++i) {
    // Stored styles count from 1: 1 is Classic and 2 is Coloured, as DisplayDominoToggle expects.
    const int style = i + 1;
    // The leading spaces in the captions keep the text clear of the small tile drawn at the left
    // of the toggle.
    Toggle& t = ui::AddChoiceToggle(panel, i == 0 ? "DominoOneToggle" : "DominoTwoToggle",
                                    i == 0 ? "      Classic" : "      Coloured",
                                    {-155 + 310.0F * static_cast<float>(i), -250}, {290, 90});
    Image& tile =
        ui::AddImage(t.Object(), "Tile", {-90, 0}, {38, 76},
                     std::make_shared<Picture>(art::TileFace(
                         art::TilePips{5, 2}, art::ArtTheme::Light,
                         style == 1 ? art::TileStyle::Classic : art::TileStyle::Coloured)));
    // A quarter turn lays the upright 38 by 76 tile on its side, so it takes 76 across and fits
    // the toggle's height of 90.
    tile.Object().transform.localRotation = 90;
    (i == 0 ? dominoOneToggle : dominoTwoToggle) =
        bindToggle(t, [style](H& s) { s.OnDominoToggleClick(style); });
  }
  Header(panel, "ColorLabel", "Accent colour", -335);
  for (int i = 0; i < 4; ++i) {
    GameObject& swatch = ui::Node(panel, "Color" + std::to_string(i + 1),
                                  {-195 + 130.0F * static_cast<float>(i), -405}, {90, 90});
    Image& image = swatch.AddComponent<Image>();
    image.picture = ui::RoundedFill(90, 90, 45);
    image.raycastTarget = true;
    // The ring has to be the swatch's first child, because SetColorSelected shows and hides it
    // through Child(0).
    ui::AddImage(swatch, "Mark", {0, 0}, {78, 78}, ui::Ring(78, 6), ui::kWhite);
    // Colour ids count from 0 and equal the swatch's index in colorImages, unlike the tile styles,
    // which start at 1.
    const int id = i;
    Bind<H>(swatch.AddComponent<Button>(), h, [id](H& s) { s.SetColor(id); });
    colorImages[static_cast<std::size_t>(i)] = swatch.Handle();
  }
}

void SettingsScreenHandler::BuildNetworkPanel(GameObject& panel) {
  using H = SettingsScreenHandler;
  H& h = *this;
  Header(panel, "ConnectionLabel", "Room service", 400);
  isConnectedToServerImage = ui::AddImage(panel, "IsConnectedToServerImage", {240, 400}, {48, 48},
                                          ui::RoundedFill(48, 48, 24), grey)
                                 .Object()
                                 .Handle();
  pingText = ui::AddText(panel, "PingText", "Ping: 0ms", {-60, 330}, {480, 50}, 28, false,
                         ui::TextRole::Muted, TextAnchor::MiddleLeft)
                 .Object()
                 .Handle();
  Header(panel, "RegionLabel", "Region", 250);
  GameObject& current = ui::Node(panel, "CurrentRegion", {0, 175}, {600, 90});
  Image& ground = current.AddComponent<Image>();
  ground.picture = ui::RoundedFill(600, 90, 20);
  ground.color = Color{0, 0, 0, 30};
  // No picture and a fully transparent tint keep the flag unseen until UpdateServer finds the
  // stored region among the rows.
  flagImage = ui::AddImage(current, "FlagImage", {-240, 0}, {72, 48}, nullptr, Color{0, 0, 0, 0})
                  .Object()
                  .Handle();
  countryName = ui::AddText(current, "CountryName", "Not chosen yet", {-20, 0}, {340, 60}, 30, true,
                            ui::TextRole::OnPanel, TextAnchor::MiddleLeft)
                    .Object()
                    .Handle();
  Button& drop = ui::AddButton(current, "DropDownButton", "", {250, 0}, {80, 80},
                               ui::ButtonStyle::Icon, downSprite);
  Bind<H>(drop, h, [](H& s) { s.OnDropdownButtonClick(); });
  dropDownButton = drop.Object().Handle();

  GameObject& menu = ui::Node(panel, "DropDownMenu", {0, -150}, {600, 540});
  menu.AddComponent<Image>().picture = ui::RoundedFill(600, 540, 20);
  menu.GetComponent<Image>()->color = Color{0, 0, 0, 30};
  menu.GetComponent<Image>()->raycastTarget = true;
  // The handle must be set before BuildServerRows is called, which returns without building
  // anything when it cannot lock the menu.
  dropDownMenu = menu.Handle();
  // The built-in regions fill the list first, so there are rows to show before the service has
  // named its own.
  std::vector<std::string> tokens;
  for (const Region& r : kRegions)
    tokens.emplace_back(r.token);
  BuildServerRows(tokens);
  menu.SetActive(false);
}

void SettingsScreenHandler::BuildServerRows(const std::vector<std::string>& tokens) {
  using H = SettingsScreenHandler;
  auto menu = dropDownMenu.lock();
  if (!menu)
    return;
  // Only the status image's handle is kept for a row, so the row is reached as its parent;
  // destroying the row takes its flag, name and button along.
  for (const Server& server : servers) {
    if (auto row = server.status.lock())
      GetEngine().Destroy(*row->Parent());
  }
  servers.clear();
  // Remembered exactly as given, order included, since Update compares it with the service's list
  // to decide on a rebuild.
  shownTokens = tokens;
  // Six regions give 540, a centre at 120 - 270 = -150 and a top edge at 120, ten below the bar.
  // The first row is then at 225 and the last at -225.
  const float height = 90.0F * static_cast<float>(tokens.size());
  menu->transform.size.y = height;
  // Hangs from just below the current region's bar (its bottom edge is at 130).
  menu->transform.localPosition.y = 120 - height / 2;
  menu->GetComponent<Image>()->picture =
      ui::RoundedFill(600, std::max(20, static_cast<int>(height)), 20);
  float y = height / 2 - 45;
  for (const std::string& token : tokens) {
    // A region the game has no name for is shown by its token, with a plain flag.
    const Region* known = nullptr;
    // The pointer stays valid after the loop because it refers to the constant table, not to a
    // copy.
    for (const Region& r : kRegions) {
      if (token == r.token)
        known = &r;
    }
    GameObject& row = ui::Node(*menu, "Server_" + token, {0, y}, {580, 82});
    // An invisible ground with raycasts on lets the full width of the row take the click, not just
    // the flag and the text.
    row.AddComponent<Image>().color = Color{0, 0, 0, 0};
    row.GetComponent<Image>()->raycastTarget = true;
    Server server;
    server.serverName = known != nullptr ? known->name : token;
    server.serverToken = token;
    server.status =
        ui::AddImage(row, "Status", {-255, 0}, {32, 32}, ui::RoundedFill(32, 32, 16), grey)
            .Object()
            .Handle();
    server.flag =
        ui::AddImage(row, "Flag", {-180, 0}, {72, 48},
                     known != nullptr ? ui::RegionFlag(token) : ui::IconPicture(ui::Icon::Globe))
            .Object()
            .Handle();
    if (known == nullptr)
      SetImageColor(server.flag, Color{120, 126, 140, 255});  // the white globe on the row
    ui::AddText(row, "Name", server.serverName, {40, 0}, {340, 60}, 28, false,
                ui::TextRole::OnPanel, TextAnchor::MiddleLeft);
    // The token is captured by value, so the click still works after the caller's list has changed
    // or gone.
    Bind<H>(row.AddComponent<Button>(), *this,
            [token](H& s) { s.OnChangeServerButtonClick(token); });
    servers.push_back(server);
    y -= 90;
  }
}

void SettingsScreenHandler::OnEnable() {
  // Only the first showing sets the tab and places the panels; later ones keep the tab that was
  // last open. Until this has run settingsSelected is empty, and DisplaySettings ignores both
  // tabs.
  if (!firstShown) {
    firstShown = true;
    settingsSelected = "GAME";
    if (auto b = gameSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), yellow);
    if (auto b = networkSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), ui::kWhite);
    StyleTabs(gameSettingsButton, networkSettingsButton);
    if (auto p = gameSettingsAnimator.lock())
      p->transform.localPosition = downPosition;
    if (auto p = networkSettingsAnimator.lock())
      p->transform.localPosition = upPosition;
  }
  // The region list is closed again at every showing, even if it was open when the screen was
  // left.
  isDropDown = false;
  HandleDropDown();
  DisplayModeSprite();
  DisplayVibrationSprite();
  DisplayDifficultyModeToggle();
  DisplayWinningPointsToggle();
  DisplayDominoToggle();
  // The false argument sets the slider without calling its listener, so merely showing the screen
  // does not write the volume back.
  if (Slider* m = GetSlider(musicSlider))
    m->SetValue(PreferenceManager::Music(), false);
  if (Slider* s = GetSlider(sfxSlider))
    s->SetValue(PreferenceManager::SFX(), false);
  UpdateServer();
  if (auto* ads = AdsManager::Instance())
    ads->DisplayBannerAd();
}

void SettingsScreenHandler::Update() {
  // The list follows the regions the service offers, once it has named them.
  if (const NetworkManager* network = NetworkManager::Instance()) {
    // An empty list means no regions are known yet, and the rows already there are kept. A list
    // that differs only in order also causes a rebuild.
    if (!network->Regions().empty() && network->Regions() != shownTokens) {
      BuildServerRows(network->Regions());
      // New rows start grey, so the stored region has to be marked again right after a rebuild.
      UpdateServer();
    }
  }
  const GameManager* game = GameManager::Instance();
  SetImageColor(isConnectedToServerImage,
                game != nullptr && game->connectedToRoomServer ? green : grey);
  if (auto p = pingText.lock()) {
    // Without a room service the ping is shown as 0.
    const int ms = Services().room != nullptr ? Services().room->RoundTripMs() : 0;
    p->GetComponent<Text>()->text = "Ping: " + std::to_string(ms) + "ms";
  }
}

void SettingsScreenHandler::OnBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void SettingsScreenHandler::OnSettingsButtonClick(const std::string& settingsType) {
  DisplaySettings(settingsType);
  ButtonSound();
}

void SettingsScreenHandler::DisplaySettings(const std::string& settingsType) {
  std::weak_ptr<GameObject> selected;
  // A change is accepted only from the opposite tab. A click on the tab already open, or an
  // unknown type, ends in the last branch and moves nothing.
  if (settingsType == "GAME" && settingsSelected == "NETWORK") {
    settingsSelected = "GAME";
    if (auto b = gameSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), yellow);
    if (auto b = networkSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), ui::kWhite);
    StyleTabs(gameSettingsButton, networkSettingsButton);
    if (Animator* a = GetAnimator(networkSettingsAnimator)) {
      // The opposite trigger is cleared first, so a request left over from an earlier tab change
      // cannot pull this panel back in.
      a->ResetTrigger("moveDown");
      a->SetTrigger("moveUp");
    }
    selected = gameSettingsAnimator;
  } else if (settingsType == "NETWORK" && settingsSelected == "GAME") {
    settingsSelected = "NETWORK";
    if (auto b = gameSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), ui::kWhite);
    if (auto b = networkSettingsButton.lock())
      SetImageColor(b->Child(0)->Handle(), yellow);
    StyleTabs(networkSettingsButton, gameSettingsButton);
    if (Animator* a = GetAnimator(gameSettingsAnimator)) {
      a->ResetTrigger("moveDown");
      a->SetTrigger("moveUp");
    }
    selected = networkSettingsAnimator;
  } else {
    return;
  }
  // Every pending timed call of the screen goes, a message hide included.
  CancelInvoke();
  // The leaving panel has been triggered already and waits for this one. The handle is captured
  // weakly, so if the panel is gone when the hold ends, nothing happens. Without the cancel above,
  // two quick tab changes could bring in a panel that had just been sent away.
  Invoke("MovePanelDown", kPanelHold, [selected] {
    if (Animator* a = GetAnimator(selected)) {
      a->ResetTrigger("moveUp");
      a->SetTrigger("moveDown");
    }
  });
}

void SettingsScreenHandler::OnModeButtonClick() {
  const std::string mode = PreferenceManager::Mode();
  // A stored value that is neither light nor dark is left as it is, though the event is still
  // raised and the click still sounds.
  if (mode == names::kLight)
    PreferenceManager::Mode(names::kDark);
  else if (mode == names::kDark)
    PreferenceManager::Mode(names::kLight);
  DisplayModeSprite();
  // The new mode is stored before the event goes out, so listeners that read the preference see
  // the new value.
  if (auto* game = GameManager::Instance())
    game->ModeChange.Raise();
  ButtonSound();
}

void SettingsScreenHandler::OnVibrationButtonClick() {
  const auto state = VibrationStateFromName(PreferenceManager::Vibration());
  if (state == VibrationState::On) {
    PreferenceManager::Vibration(ToName(VibrationState::Off));
  } else if (state == VibrationState::Off) {
    // Turning vibration on gives one buzz as a sample; turning it off gives none.
    if (Services().device != nullptr)
      Services().device->Vibrate();
    PreferenceManager::Vibration(ToName(VibrationState::On));
  }
  DisplayVibrationSprite();
  ButtonSound();
}

void SettingsScreenHandler::DisplayModeSprite() {
  const std::string mode = PreferenceManager::Mode();
  if (mode == names::kDark)
    SetPicture(modeButton, onToggleSprite);
  else if (mode == names::kLight)
    SetPicture(modeButton, offToggleSprite);
}

void SettingsScreenHandler::DisplayVibrationSprite() {
  const auto state = VibrationStateFromName(PreferenceManager::Vibration());
  if (state == VibrationState::On)
    SetPicture(vibrationButton, onToggleSprite);
  else if (state == VibrationState::Off)
    SetPicture(vibrationButton, offToggleSprite);
}

Slider* SettingsScreenHandler::GetSlider(const std::weak_ptr<GameObject>& slider) const {
  auto p = slider.lock();
  return p ? p->GetComponent<Slider>() : nullptr;
}

void SettingsScreenHandler::OnMusicSliderValueChange() {
  if (Slider* s = GetSlider(musicSlider)) {
    // The volume handed to the audio manager is read back from the preference, so what is heard is
    // what will be restored the next time the screen is shown.
    PreferenceManager::Music(s->Value());
    SetMusicVolume(PreferenceManager::Music());
  }
}

void SettingsScreenHandler::OnSFXSliderValueChange() {
  if (Slider* s = GetSlider(sfxSlider)) {
    PreferenceManager::SFX(s->Value());
    SetSFXVolume(PreferenceManager::SFX());
  }
}

void SettingsScreenHandler::SetMusicVolume(float volume) {
  if (auto* audio = AudioManager::Instance())
    audio->SetMusicVolume(volume);
}

void SettingsScreenHandler::SetSFXVolume(float volume) {
  if (auto* audio = AudioManager::Instance())
    audio->SetSFXVolume(volume);
}

Toggle* SettingsScreenHandler::GetToggle(const std::weak_ptr<GameObject>& toggle) {
  auto p = toggle.lock();
  return p ? p->GetComponent<Toggle>() : nullptr;
}

void SettingsScreenHandler::SetToggle(const std::weak_ptr<GameObject>& toggle, bool on) {
  // The false argument keeps the listener out. Otherwise each redraw would count as a click, which
  // stores and redraws again without end.
  if (Toggle* t = GetToggle(toggle))
    t->SetIsOn(on, false);
}

void SettingsScreenHandler::OnDifficultyModeToggleClick(const std::string& difficultyMode) {
  PreferenceManager::DifficultyMode(difficultyMode);
  DisplayDifficultyModeToggle();
  ButtonSound();
}

void SettingsScreenHandler::OnWinningPointsToggleClick(int points) {
  PreferenceManager::WinningPoints(points);
  DisplayWinningPointsToggle();
  ButtonSound();
}

void SettingsScreenHandler::OnDominoToggleClick(int domino) {
  PreferenceManager::DominoSelected(domino);
  DisplayDominoToggle();
  ButtonSound();
}

void SettingsScreenHandler::DisplayDifficultyModeToggle() {
  const std::string stored = PreferenceManager::DifficultyMode();
  // All are switched off before one is switched on, which keeps at most one lit. A stored value
  // that matches no level leaves the group with none selected; the two groups below follow the
  // same pattern.
  SetToggle(easyModeToggle, false);
  SetToggle(mediumModeToggle, false);
  SetToggle(hardModeToggle, false);
  if (stored == names::kEasy)
    SetToggle(easyModeToggle, true);
  else if (stored == names::kMedium)
    SetToggle(mediumModeToggle, true);
  else if (stored == names::kHard)
    SetToggle(hardModeToggle, true);
}

void SettingsScreenHandler::DisplayWinningPointsToggle() {
  const int stored = PreferenceManager::WinningPoints();
  SetToggle(fiftyPointsToggle, false);
  SetToggle(hunderedPointsToggle, false);
  SetToggle(oneFiftyPointsToggle, false);
  if (stored == 50)
    SetToggle(fiftyPointsToggle, true);
  else if (stored == 100)
    SetToggle(hunderedPointsToggle, true);
  else if (stored == 150)
    SetToggle(oneFiftyPointsToggle, true);
}

void SettingsScreenHandler::DisplayDominoToggle() {
  const int stored = PreferenceManager::DominoSelected();
  SetToggle(dominoOneToggle, false);
  SetToggle(dominoTwoToggle, false);
  if (stored == 1)
    SetToggle(dominoOneToggle, true);
  else if (stored == 2)
    SetToggle(dominoTwoToggle, true);
}

void SettingsScreenHandler::PopulateColors() {
  const UIManager* ui = Ui();
  for (std::size_t i = 0; i < colorImages.size(); ++i) {
    // Stops at the shorter of the two lists; a swatch without a matching background colour keeps
    // its picture's own.
    if (ui != nullptr && i < ui->bgColors.size())
      SetImageColor(colorImages[i], UIManager::ToColor(ui->bgColors[i]));
  }
  SetColorSelected();
}

void SettingsScreenHandler::SetColor(int id) {
  // The choice is handed over first, because SetColorSelected reads the selected colour back to
  // place the ring.
  if (UIManager* ui = Ui())
    ui->selectedColor(id);
  SetColorSelected();
}

void SettingsScreenHandler::SetColorSelected() {
  // Without a UI manager the first swatch is the one marked.
  const int selected = Ui() != nullptr ? Ui()->selectedColor() : 0;
  for (std::size_t i = 0; i < colorImages.size(); ++i) {
    if (auto swatch = colorImages[i].lock()) {
      if (GameObject* mark = swatch->Child(0))
        mark->SetActive(static_cast<int>(i) == selected);
    }
  }
  // This raises the same event as a theme change, so even a call meant only to refresh the rings,
  // such as the one from PopulateColors, reaches all its listeners.
  if (auto* game = GameManager::Instance())
    game->ModeChange.Raise();
}

void SettingsScreenHandler::OnDropdownButtonClick() {
  isDropDown = !isDropDown;
  HandleDropDown();
  ButtonSound();
}

void SettingsScreenHandler::HandleDropDown() {
  if (auto menu = dropDownMenu.lock())
    menu->SetActive(isDropDown);
  if (auto b = dropDownButton.lock()) {
    if (GameObject* icon = b->Find("Icon"))
      icon->GetComponent<Image>()->picture = isDropDown ? upSprite : downSprite;
  }
}

Routine SettingsScreenHandler::ReconnectRoutine() {
  // Not tested for null here: OnChangeServerButtonClick starts the routine only after checking
  // that the service exists.
  RoomConnectionPort* room = Services().room;
  room->Disconnect();
  // Disconnecting may take several frames, so the routine looks again once per frame and asks for
  // the new connection only when the old one is reported gone.
  while (room->IsConnected())
    co_await NextFrame();
  room->Connect();
}

void SettingsScreenHandler::OnChangeServerButtonClick(const std::string& serverToken) {
  const GameManager* game = GameManager::Instance();
  // A region can be changed only while connected; otherwise the stored region stays and the
  // message is shown. Choosing the region already in use reconnects as well.
  if (game != nullptr && game->connectedToRoomServer && Services().room != nullptr) {
    Overlay(GameScreens::LoadingScreen);
    // Stored before the routine starts, so the new region is in place by the time Connect is
    // called.
    PreferenceManager::Server(serverToken);
    StartRoutine(ReconnectRoutine());
  } else {
    DisplayErrorMessage(kNoConnection);
  }
  ButtonSound();
}

void SettingsScreenHandler::UpdateServer() {
  const std::string stored = PreferenceManager::Server();
  for (const Server& server : servers) {
    // Every dot is greyed in passing, and only the stored region's turns green. If no row matches,
    // the bar keeps the flag and name it had, at first "Not chosen yet".
    SetImageColor(server.status, grey);
    if (server.serverToken == stored) {
      SetImageColor(server.status, green);
      if (auto from = server.flag.lock()) {
        SetPicture(flagImage, from->GetComponent<Image>()->picture);
        // The flag was created fully transparent, so it needs an opaque tint to be seen; white
        // leaves the picture's colours unchanged.
        SetImageColor(flagImage, ui::kWhite);
      }
      if (auto name = countryName.lock())
        name->GetComponent<Text>()->text = server.serverName;
    }
  }
}

void SettingsScreenHandler::DisplayErrorMessage(const std::string& text) {
  messages.Show(*this, true, text);
}
void SettingsScreenHandler::HideMessage() {
  messages.Hide();
}

}  // namespace quarzel
