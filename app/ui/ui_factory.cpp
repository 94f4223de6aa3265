/*
 * Builds the shell's controls as trees of engine objects, each helper creating a child of the
 * given parent, adding its components and returning a reference the caller can adjust further.
 * Positions are offsets from the parent's centre. Looks that differ by theme are left on the
 * object as a ModeResponse or ThemeSwap, holding either two colours or a function from theme to
 * picture. Pictures come from the cached functions of shell_art, and larger grounds are given as a
 * source to be called at first drawing. Composite controls keep handles to their parts, so the
 * parts are built and then linked.
 */
#include "app/ui/ui_factory.h"

#include <cmath>

#include "app/mode_response.h"
#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "app/theme_swap.h"
#include "app/ui/banner_shade.h"
#include "app/ui/shell_art.h"
#include "platform/engine/button.h"
#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/engine/slider.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/engine/toggle.h"

namespace quarzel::ui {
namespace {

// Rounding to whole pixels also settles the picture cache key, so layout sizes that round alike
// share one picture.
int Px(float v) {
  return static_cast<int>(std::lround(v));
}

art::ArtTheme ThemeOf(bool dark) {
  return dark ? art::ArtTheme::Dark : art::ArtTheme::Light;
}

// The theme the player chose: only its pictures are drawn while a screen is built, the
// other theme's when it is first picked.
bool DarkNow() {
  // The preference is read on each call, so a picture source that runs later uses the theme in
  // force then, not the one at building time.
  return PreferenceManager::Mode() == names::kDark;
}

void FollowText(GameObject& o, TextRole role) {
  auto& mode = o.AddComponent<ModeResponse>();
  mode.uiType = ModeResponse::UIType::Text;
  // A role without a case here would keep whatever colours ModeResponse starts with.
  switch (role) {
    case TextRole::OnBackground:
    case TextRole::OnButton:
      mode.lightModeColor = kWhite;
      mode.darkModeColor = Color{240, 242, 248, 255};
      break;
    case TextRole::OnPanel:
      mode.lightModeColor = kPanelTextLight;
      mode.darkModeColor = kPanelTextDark;
      break;
    case TextRole::Muted:
      mode.lightModeColor = kMutedLight;
      mode.darkModeColor = kMutedDark;
      break;
  }
}

}  // namespace

GameObject& Node(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& o = parent.GetEngine().CreateObject(name, &parent);
  o.transform.localPosition = {at.x, at.y, 0};
  o.transform.size = size;
  return o;
}

GameObject& ScreenRoot(GameObject& canvas, const std::string& name, bool overlay) {
  GameObject& root = canvas.GetEngine().CreateObject(name, &canvas);
  root.SetActive(false);
  // Half of the size in each direction, which centres the root on a canvas measured from its
  // corner; Veil uses zero because its parent is already centred.
  root.transform.localPosition = {360, 640, 0};
  root.transform.size = {720, 1280};
  Image& image = root.AddComponent<Image>();
  image.raycastTarget = true;
  if (overlay) {
    // The Image added above is found and reused by AddVeil, so the root does not end up with two.
    AddVeil(root);
  } else {
    auto& mode = root.AddComponent<ModeResponse>();
    mode.changeBackground = true;
    mode.spriteFor = [](bool dark) { return Backdrop(ThemeOf(dark)); };
    // The current theme's picture is set at once; spriteFor stays behind to supply the other one.
    image.picture = mode.spriteFor(DarkNow());
  }
  return root;
}

Image& AddImage(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, PicturePtr picture,
                Color color, bool raycast) {
  GameObject& o = Node(parent, name, at, size);
  Image& image = o.AddComponent<Image>();
  image.picture = std::move(picture);
  image.color = color;
  image.raycastTarget = raycast;
  // Stretched parts such as slider tracks and focus frames have to switch this off on the returned
  // image.
  image.preserveAspect = true;
  return image;
}

Text& AddText(GameObject& parent, const std::string& name, const std::string& text, Vec2 at,
              Vec2 size, int fontSize, bool bold, TextRole role, TextAnchor alignment) {
  GameObject& o = Node(parent, name, at, size);
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.bold = bold;
  t.alignment = alignment;
  // These starting colours must agree with the light ones in FollowText, which covers both themes;
  // the two roles not named here share white.
  t.color = role == TextRole::OnPanel ? kPanelTextLight
            : role == TextRole::Muted ? kMutedLight
                                      : kWhite;
  FollowText(o, role);
  return t;
}

Image& AddVeil(GameObject& o, Color color) {
  Image& image =
      o.GetComponent<Image>() != nullptr ? *o.GetComponent<Image>() : o.AddComponent<Image>();
  image.color = color;
  image.raycastTarget = true;
  // The shade gets the same colour as the veil, so a later change to one has to be made to the
  // other as well.
  o.AddComponent<BannerShade>().color = color;
  return image;
}

GameObject& Veil(GameObject& parent, const std::string& name, Color color) {
  GameObject& veil = Node(parent, name, {0, 0}, {720, 1280});
  AddVeil(veil, color);
  veil.SetActive(false);
  return veil;
}

GameObject& Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& o = Node(parent, name, at, size);
  Image& image = o.AddComponent<Image>();
  image.raycastTarget = true;
  auto& swap = o.AddComponent<ThemeSwap>();
  // The panel picture keeps a 12 px margin for its shadow inside this size, so a panel of 600 x
  // 400 shows a body of 576 x 376. Content should be laid out against the smaller box.
  swap.pictureFor = [w = Px(size.x), h = Px(size.y)](bool dark) {
    return PanelGround(w, h, ThemeOf(dark));
  };
  // Made when first drawn: most panels are on screens a session never opens.
  image.SetPictureSource([make = swap.pictureFor] { return make(DarkNow()); });
  return o;
}

Button& AddButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 at,
                  Vec2 size, ButtonStyle style, PicturePtr icon, int fontSize) {
  GameObject& o = Node(parent, name, at, size);
  Image& image = o.AddComponent<Image>();
  image.raycastTarget = true;
  const int w = Px(size.x);
  const int h = Px(size.y);
  switch (style) {
    case ButtonStyle::Accent:
    case ButtonStyle::Icon: {
      auto& mode = o.AddComponent<ModeResponse>();
      mode.changeBackground = true;
      // Round icon buttons a shade darker in the light theme, so they stand out from
      // the accent ground they sit on.
      mode.spriteFor = [w, h, icon = style == ButtonStyle::Icon](bool dark) {
        // Inside the lambda icon is the captured bool for the button style, not the picture
        // parameter of the same name. A radius of h / 2 makes a square button a full circle.
        if (icon)
          return dark ? RoundedFill(w, h, h / 2) : RoundedFill(w, h, h / 2, 0.8F);
        return ButtonGround(w, h, ThemeOf(dark));
      };
      image.SetPictureSource([make = mode.spriteFor] { return make(DarkNow()); });
      break;
    }
    case ButtonStyle::Neutral: {
      auto& swap = o.AddComponent<ThemeSwap>();
      swap.pictureFor = [w, h](bool dark) { return ButtonGround(w, h, ThemeOf(dark)); };
      swap.lightColor = Color{150, 156, 170, 255};
      swap.darkColor = Color{120, 126, 140, 255};
      image.SetPictureSource([make = swap.pictureFor] { return make(DarkNow()); });
      break;
    }
    case ButtonStyle::Danger:
      // No theme component is added, so this ground and its colour stay the same in both themes.
      image.picture = ButtonGround(w, h, art::ArtTheme::Light);
      image.color = kDanger;
      break;
  }
  Button& button = o.AddComponent<Button>();
  float textLeft = 0;
  if (icon) {
    const float iconSize = size.y * 0.5F;
    // With a label the icon moves to the left end: on a 300 x 80 button it is 40 wide and centred
    // at x = -106. Without one it sits in the middle.
    const float x = label.empty() ? 0 : -size.x / 2 + size.y * 0.55F;
    AddImage(o, "Icon", {x, 2}, {iconSize, iconSize}, std::move(icon));
    // The label moves right by this amount and narrows by twice as much, which holds its right
    // edge 12 inside the button. At 300 x 80 the shift is 28 and the width 220.
    textLeft = label.empty() ? 0 : size.y * 0.35F;
  }
  if (!label.empty() || !icon)
    AddText(o, "Label", label, {textLeft, 2}, {size.x - 24 - textLeft * 2, size.y - 8}, fontSize,
            true, TextRole::OnButton);
  return button;
}

Toggle& AddChoiceToggle(GameObject& parent, const std::string& name, const std::string& label,
                        Vec2 at, Vec2 size) {
  GameObject& o = Node(parent, name, at, size);
  Image& ground = o.AddComponent<Image>();
  ground.raycastTarget = true;
  ground.picture = RoundedFill(Px(size.x), Px(size.y), Px(size.y * 0.3F));
  auto& swap = o.AddComponent<ThemeSwap>();
  // One picture serves both themes, and only the tint changes. It is white, so the tints appear as
  // written.
  swap.lightPicture = ground.picture;
  swap.darkPicture = ground.picture;
  swap.lightColor = Color{226, 230, 238, 255};
  swap.darkColor = Color{70, 74, 86, 255};
  ground.color = swap.lightColor;
  Toggle& toggle = o.AddComponent<Toggle>();
  GameObject& check = Node(o, "Check", {0, 0}, size);
  Image& mark = check.AddComponent<Image>();
  // Same size and radius as the ground, so the cache returns the same picture and the mark covers
  // the ground exactly. The label is added after it as a later sibling.
  mark.picture = RoundedFill(Px(size.x), Px(size.y), Px(size.y * 0.3F));
  mark.raycastTarget = false;
  auto& accent = check.AddComponent<ModeResponse>();
  accent.changeBackground = false;
  AddText(o, "Label", label, {0, 0}, {size.x - 12, size.y - 6}, 26, true, TextRole::OnPanel);
  toggle.graphic = check.Handle();
  check.SetActive(false);
  return toggle;
}

Slider& AddSlider(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& o = Node(parent, name, at, size);
  Image& hit = o.AddComponent<Image>();
  // Fully transparent, yet it takes touches over the whole control, so the player need not hit the
  // track, which is only 14 high.
  hit.color = Color{0, 0, 0, 0};
  hit.raycastTarget = true;
  Image& track = AddImage(o, "Track", {0, 0}, {size.x, 14}, RoundedFill(Px(size.x), 14, 7),
                          Color{190, 196, 208, 255});
  track.preserveAspect = false;
  Image& fillImage = AddImage(o, "Fill", {0, 0}, {size.x, 14}, RoundedFill(Px(size.x), 14, 7));
  fillImage.preserveAspect = false;
  fillImage.Object().AddComponent<ModeResponse>();
  GameObject& fill = fillImage.Object();
  // The knob: an accent ring around a white centre, seen on a white panel as on a dark one.
  GameObject& handle = Node(o, "Handle", {0, 0}, {44, 44});
  Image& knob = handle.AddComponent<Image>();
  // A radius of half the side gives a circle. The white centre of 30 leaves a ring 7 wide around
  // it.
  knob.picture = RoundedFill(44, 44, 22);
  knob.raycastTarget = false;
  handle.AddComponent<ModeResponse>();
  Image& centre = AddImage(handle, "Centre", {0, 0}, {30, 30}, RoundedFill(30, 30, 15), kWhite);
  centre.raycastTarget = false;
  Slider& slider = o.AddComponent<Slider>();
  slider.fill = fill.Handle();
  slider.handle = handle.Handle();
  return slider;
}

Image& RowGround(GameObject& row, int width, int height) {
  // Unlike the other builders, this one dresses an object that already exists, so width and height
  // should match that row's own size.
  Image& ground = row.AddComponent<Image>();
  ground.picture = RoundedFill(width, height, 18);
  auto& swap = row.AddComponent<ThemeSwap>();
  swap.lightPicture = ground.picture;
  swap.darkPicture = ground.picture;
  swap.lightColor = Color{238, 241, 247, 255};
  swap.darkColor = Color{58, 62, 74, 255};
  ground.color = swap.lightColor;
  return ground;
}

TextInput& AddInput(GameObject& parent, const std::string& name, const std::string& hintText,
                    Vec2 at, Vec2 size) {
  GameObject& o = Node(parent, name, at, size);
  Image& ground = o.AddComponent<Image>();
  ground.raycastTarget = true;
  ground.picture = RoundedFill(Px(size.x), Px(size.y), 14);
  auto& swap = o.AddComponent<ThemeSwap>();
  swap.lightPicture = ground.picture;
  swap.darkPicture = ground.picture;
  swap.lightColor = Color{240, 242, 246, 255};
  swap.darkColor = Color{58, 62, 72, 255};
  Text& shown = AddText(o, "Text", "", {0, 0}, {size.x - 32, size.y - 8}, 30, false,
                        TextRole::OnPanel, TextAnchor::MiddleLeft);
  shown.wrap = false;  // one line, its caret on it
  // The hint fills the same box as the typed text, and TextInput receives handles to both.
  Text& hint = AddText(o, "Hint", hintText, {0, 0}, {size.x - 32, size.y - 8}, 28, false,
                       TextRole::Muted, TextAnchor::MiddleLeft);
  // The accent frame of the field that has the keyboard.
  Image& frame =
      AddImage(o, "FocusFrame", {0, 0}, size, RoundedOutline(Px(size.x), Px(size.y), 14, 3));
  frame.preserveAspect = false;
  frame.Object().AddComponent<ModeResponse>();
  // Hidden from the start; the input component gets its handle below. The outline uses the
  // ground's radius of 14, so the two corners line up.
  frame.Object().SetActive(false);
  TextInput& input = o.AddComponent<TextInput>();
  input.textComponent = shown.Object().Handle();
  input.hint = hint.Object().Handle();
  input.focusFrame = frame.Object().Handle();
  return input;
}

GameObject& TitleBar(GameObject& screen, const std::string& title, Button** back) {
  GameObject& bar = Node(screen, "TitleBar", {0, 560}, {720, 120});
  AddText(bar, "Title", title, {0, 0}, {480, 100}, 44, true, TextRole::OnBackground);
  // The button is made only when the caller passes somewhere to store it, and it is a child of the
  // screen, so hiding the bar does not hide it. It spans x = -344 to -248, clear of the title,
  // which starts at -240.
  if (back != nullptr)
    *back = &AddButton(screen, "BackButton", "", {-296, 560}, {96, 96}, ButtonStyle::Icon,
                       IconPicture(Icon::Back));
  return bar;
}

}  // namespace quarzel::ui
