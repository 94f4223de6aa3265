#pragma once

#include <string>

#include "engine/presentation/art/art_theme.h"
#include "platform/engine/draw_list.h"
#include "platform/engine/picture.h"
#include "platform/engine/vector.h"

namespace quarzel {

class Engine;
class GameObject;
class Button;
class Image;
class Text;
class Toggle;
class Slider;
class TextInput;

namespace ui {

// Colours shared by the screens.
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kPanelTextLight{34, 38, 48, 255};
inline constexpr Color kPanelTextDark{236, 238, 244, 255};
inline constexpr Color kMutedLight{96, 102, 116, 255};
inline constexpr Color kMutedDark{170, 176, 190, 255};
inline constexpr Color kDanger{214, 72, 64, 255};
inline constexpr Color kGold{246, 196, 64, 255};
// The dimming behind dialogs.
inline constexpr Color kVeil{8, 10, 16, 170};

// How a text follows the theme.
enum class TextRole {
  OnBackground,  // titles on a screen's accent ground: white in both themes
  OnPanel,       // body text on a panel: dark on light, light on dark
  OnButton,      // labels on accent buttons: white
  Muted,         // secondary text on a panel
};

enum class ButtonStyle {
  Accent,   // accent-tinted ground, follows the theme
  Neutral,  // grey ground, follows the theme
  Danger,   // red ground
  Icon,     // a round accent button with an icon and no label
};

// A plain child object with a rectangle.
GameObject& Node(GameObject& parent, const std::string& name, Vec2 at, Vec2 size);
// A screen root: full canvas, inactive until shown, with the themed backdrop (or a dim
// veil for overlays) that also stops presses reaching screens below.
GameObject& ScreenRoot(GameObject& canvas, const std::string& name, bool overlay);
Image& AddImage(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, PicturePtr picture,
                Color color = Color{}, bool raycast = false);
Text& AddText(GameObject& parent, const std::string& name, const std::string& text, Vec2 at,
              Vec2 size, int fontSize, bool bold, TextRole role,
              TextAnchor alignment = TextAnchor::MiddleCenter);
// A list row's rounded ground, light or dark with the theme, on `row` itself; `height`
// is the ground's, a little less than the row pitch so rows stand apart.
Image& RowGround(GameObject& row, int width, int height);
// A full-canvas dimming layer on `o` behind a dialog that also keeps presses from what
// lies below, the ad banner included (it is dimmed alike).
Image& AddVeil(GameObject& o, Color color = kVeil);
// A child of `parent` holding such a layer, off until shown.
GameObject& Veil(GameObject& parent, const std::string& name, Color color = kVeil);
// A themed panel (dialog ground).
GameObject& Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size);
// A button with a "Label" child (and an "Icon" child when given one).
Button& AddButton(GameObject& parent, const std::string& name, const std::string& label, Vec2 at,
                  Vec2 size, ButtonStyle style = ButtonStyle::Accent, PicturePtr icon = nullptr,
                  int fontSize = 30);
// A toggle drawn as a rounded chip with a "Check" child shown while on and a "Label".
Toggle& AddChoiceToggle(GameObject& parent, const std::string& name, const std::string& label,
                        Vec2 at, Vec2 size);
Slider& AddSlider(GameObject& parent, const std::string& name, Vec2 at, Vec2 size);
TextInput& AddInput(GameObject& parent, const std::string& name, const std::string& hintText,
                    Vec2 at, Vec2 size);
// A title bar across the top of a screen with an optional back button at its left.
GameObject& TitleBar(GameObject& screen, const std::string& title, Button** back);

}  // namespace ui
}  // namespace quarzel
