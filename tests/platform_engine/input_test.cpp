/*
 * Drives the controls through input events given to whole frames and checks what reaches them:
 * clicks, focus, typed text, drags and scrolling. Most tests press at screen positions rather than
 * calling a control, so drawing order, clipping and the camera all take part in finding the
 * target. The fixtures build the scene in member initialisers, each using the ones before it.
 * Keyboard input goes to the field that has the focus, so a press on it has to come first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/button.h"
#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/harness.h"
#include "platform/engine/image.h"
#include "platform/engine/scroll_list.h"
#include "platform/engine/slider.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"
#include "platform/engine/toggle.h"

namespace quarzel {
namespace {

// A screen canvas with one button in the middle of the screen.
struct ScreenFixture : ::testing::Test {
  Engine engine;
  Harness harness{engine};
  // Members are initialised in the order they are declared: the engine must exist before the
  // canvas, and the canvas before the button's object, whose parent it is by default.
  GameObject& canvas = MakeCanvas();
  GameObject& buttonObject = MakeControl("PlayButton", {360, 640}, {200, 80});
  Button& button = buttonObject.AddComponent<Button>();
  int clicks = 0;
  // Kept as a member because dropping the handle would end the counting. It comes last, so it goes
  // away before the counter and the engine.
  Subscription counting = button.onClick.Subscribe([this] { ++clicks; });

  GameObject& MakeCanvas() {
    GameObject& c = engine.CreateObject("Canvas");
    c.AddComponent<Canvas>();
    return c;
  }
  // The position is the control's centre, relative to its parent, or to the canvas when no parent
  // is given. The image gives the control an area that can take a press or block one below it.
  GameObject& MakeControl(const std::string& name, Vec2 at, Vec2 size,
                          GameObject* parent = nullptr) {
    GameObject& o = engine.CreateObject(name, parent != nullptr ? parent : &canvas);
    o.transform.localPosition = {at.x, at.y, 0};
    o.transform.size = size;
    o.AddComponent<Image>();
    return o;
  }
};

TEST_F(ScreenFixture, PressReachesOnlyAnActiveInteractableUncoveredButton) {
  EXPECT_TRUE(harness.Click("Canvas/PlayButton"));
  EXPECT_EQ(clicks, 1);

  button.interactable = false;
  // Pressing at a position rather than by path leaves it to the hit test to find the button, which
  // is what the following checks are about.
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 1) << "a non-interactable button took a press";
  button.interactable = true;

  buttonObject.SetActive(false);
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 1) << "an inactive button took a press";
  buttonObject.SetActive(true);

  GameObject& panel = MakeControl("Panel", {360, 640}, {720, 1280});  // drawn later: on top
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 1) << "a covered button took a press";
  panel.GetComponent<Image>()->raycastTarget = false;
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 2) << "a picture that ignores presses does not cover";

  harness.ClickAt({10, 10});
  EXPECT_EQ(clicks, 2);
}

TEST_F(ScreenFixture, ReleaseElsewhereIsNoClickAndChildLabelPassesPressUp) {
  // The button spans 260 to 460 across and 600 to 680 up, so the press begins on it and the
  // release at 10, 10 is well outside.
  InputEvent down = InputEvent::Pointer(InputEvent::Type::PointerDown, {360, 640});
  InputEvent up = InputEvent::Pointer(InputEvent::Type::PointerUp, {10, 10});
  harness.Step({down});
  EXPECT_TRUE(button.IsPressed());
  harness.Step({up});
  EXPECT_EQ(clicks, 0);

  GameObject& label = engine.CreateObject("Label", &buttonObject);
  label.transform.size = {200, 80};
  // The label covers the whole button and takes presses itself, so the hit lands on the child and
  // has to be passed up to the button above it.
  label.AddComponent<Text>().raycastTarget = true;
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 1) << "a press on the button's own label is the button's";
}

TEST_F(ScreenFixture, ScreenCanvasSortOrderDecidesWhatIsOnTop) {
  GameObject& overlay = engine.CreateObject("Overlay");
  overlay.AddComponent<Canvas>().sortOrder = 10;
  GameObject& blocker = engine.CreateObject("Blocker", &overlay);
  blocker.transform.localPosition = {360, 640, 0};
  blocker.transform.size = {720, 1280};
  blocker.AddComponent<Image>();
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 0);
  // The same blocker still covers the point, but its canvas is now sorted below the button's
  // canvas.
  overlay.GetComponent<Canvas>()->sortOrder = -10;
  harness.ClickAt({360, 640});
  EXPECT_EQ(clicks, 1);
}

TEST(WorldButtons, HitThroughThePerspectiveCamera) {
  Engine engine;
  Harness harness(engine);
  GameObject& cam = engine.CreateObject("Main Camera");
  cam.tag = "MainCamera";
  // The target at 700 is 160 above the camera's 540. At one pixel per unit that is 160 above the
  // screen's centre of 640, which gives the 800 checked below.
  cam.transform.localPosition = {360, 540, 0};
  Camera& camera = cam.AddComponent<Camera>();
  GameObject& target = engine.CreateObject("UpTarget");
  target.transform.localPosition = {360, 700, 0};
  target.transform.size = {65, 130};
  target.AddComponent<Image>();
  int clicks = 0;
  const Subscription counting =
      target.AddComponent<Button>().onClick.Subscribe([&clicks] { ++clicks; });

  // Home depth and 60 degrees: one world unit per canvas pixel.
  auto p = camera.WorldToScreen({360, 700, 0});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 360, 1e-3);
  EXPECT_NEAR(p->y, 800, 1e-3);
  harness.ClickAt({360, 800});
  EXPECT_EQ(clicks, 1);

  // Moving back shows more: the same point comes nearer the centre.
  cam.transform.localPosition.z = -500;
  auto farther = camera.WorldToScreen({360, 700, 0});
  EXPECT_LT(farther->y - 640, p->y - 640);
  cam.transform.localPosition.z = 0;
  // Widening from 60 to 80 degrees scales distances from the centre by tan 30 / tan 40, about
  // 0.69. The target's centre drops to about 750 and its upper edge to about 795, so a press at
  // 800 now misses it.
  camera.fieldOfView = 80;
  auto wider = camera.WorldToScreen({360, 700, 0});
  EXPECT_LT(wider->y - 640, p->y - 640);
  harness.ClickAt({360, 800});
  EXPECT_EQ(clicks, 1) << "the target moved on screen; the old place is empty";
  harness.ClickAt(*wider);
  EXPECT_EQ(clicks, 2);

  // Turns the screen point back into a world point with the wider view still set, so both
  // directions must use the same field of view.
  const Vec3 back = camera.ScreenToWorld(*wider);
  EXPECT_NEAR(back.x, 360, 1e-2);
  EXPECT_NEAR(back.y, 700, 1e-2);
}

TEST_F(ScreenFixture, TextInputFocusFiltersAndLimits) {
  GameObject& field = MakeControl("FeeInput", {360, 300}, {300, 60});
  GameObject& shown = engine.CreateObject("Text", &field);
  shown.AddComponent<Text>();
  auto& input = field.AddComponent<TextInput>();
  // The field keeps the text and writes what is to be seen into this label, which is how the
  // password check below can see stars while the field holds the word.
  input.textComponent = shown.Handle();
  input.contentType = TextInput::ContentType::IntegerNumber;
  input.characterLimit = 4;
  std::string ended;
  const Subscription ending =
      input.onEndEdit.Subscribe([&ended](const std::string& t) { ended = t; });

  harness.Type("12");
  EXPECT_EQ(input.GetText(), "") << "typing reached a field without focus";
  harness.ClickAt({360, 300});
  EXPECT_TRUE(input.IsFocused());
  // The letter, the minus after a digit and the control character are dropped, and the limit of
  // four cuts off 5, 6 and 7. The literal is in two pieces because the digits after \x01 would
  // otherwise be read as part of the escape.
  harness.Type(
      "1a2-\x01"
      "34567");
  EXPECT_EQ(input.GetText(), "1234");
  harness.PressKey(Key::Backspace);
  EXPECT_EQ(input.GetText(), "123");
  // Losing the focus is what raises onEndEdit, with the text as it stands after the Backspace.
  harness.ClickAt({10, 10});
  EXPECT_FALSE(input.IsFocused()) << "a press elsewhere ends the edit";
  EXPECT_EQ(ended, "123");

  input.contentType = TextInput::ContentType::Password;
  input.SetText("secret");
  EXPECT_EQ(shown.GetComponent<Text>()->text, "******");
  EXPECT_EQ(ContentTypeFromName(ToName(TextInput::ContentType::EmailAddress)),
            TextInput::ContentType::EmailAddress);
}

// A focused field with its text, focus frame and caret.
struct FieldFixture : ScreenFixture {
  // The label and the focus frame are made before the input because MakeInput takes handles to
  // both.
  GameObject& field = MakeControl("Field", {360, 300}, {300, 60});
  GameObject& shown = MakeShown();
  GameObject& frame = MakeFrame();
  TextInput& input = MakeInput();

  GameObject& MakeShown() {
    GameObject& o = engine.CreateObject("Text", &field);
    o.AddComponent<Text>();
    return o;
  }
  GameObject& MakeFrame() {
    GameObject& o = engine.CreateObject("FocusFrame", &field);
    // The frame lies over the field as its child, so it must not take the presses meant for the
    // field.
    o.AddComponent<Image>().raycastTarget = false;
    return o;
  }
  TextInput& MakeInput() {
    auto& i = field.AddComponent<TextInput>();
    i.textComponent = shown.Handle();
    i.focusFrame = frame.Handle();
    return i;
  }
  Text& Label() { return *shown.GetComponent<Text>(); }
  void Focus() { harness.ClickAt({360, 300}); }
};

TEST_F(FieldFixture, TheCaretFollowsTheKeysAndTypingGoesInAtIt) {
  // The frame object is created switched on; a step lets the field hide it before the first check.
  harness.Step();
  EXPECT_FALSE(frame.ActiveSelf()) << "no frame without the focus";
  input.SetText("héllo");
  Focus();
  EXPECT_TRUE(frame.ActiveSelf());
  EXPECT_EQ(input.Caret(), 5U) << "a press puts the caret at the end";
  // One key or one typed string, with the state expected after it. The key is ignored when typed
  // is set. The caret counts characters, so it differs from the byte position once it has passed
  // the "é".
  struct Step {
    Key key;
    const char* typed;
    const char* text;
    std::size_t caret;
    int caretByte;  // where the label draws it: bytes, "é" is two
  };
  // Each row continues from the last. In "héllo" caret 4 is byte 5, because the second letter
  // takes two bytes. After Delete has removed the "h", Right passes the whole "é" to byte 2 and
  // Backspace removes both bytes together. Left at the start and Right or Delete at the end change
  // nothing.
  const Step steps[] = {
      {Key::Left, nullptr, "héllo", 4, 5},    {Key::Left, nullptr, "héllo", 3, 4},
      {Key::None, "X", "hélXlo", 4, 5},       {Key::Home, nullptr, "hélXlo", 0, 0},
      {Key::Left, nullptr, "hélXlo", 0, 0},   {Key::Delete, nullptr, "élXlo", 0, 0},
      {Key::Right, nullptr, "élXlo", 1, 2},   {Key::Backspace, nullptr, "lXlo", 0, 0},
      {Key::End, nullptr, "lXlo", 4, 4},      {Key::Right, nullptr, "lXlo", 4, 4},
      {Key::Backspace, nullptr, "lXl", 3, 3}, {Key::Delete, nullptr, "lXl", 3, 3},
  };
  for (const Step& step : steps) {
    if (step.typed != nullptr)
      harness.Type(step.typed);
    else
      harness.PressKey(step.key);
    EXPECT_EQ(input.GetText(), step.text);
    EXPECT_EQ(input.Caret(), step.caret) << step.text;
    EXPECT_EQ(Label().caret, step.caretByte) << step.text << ": the caret shows after a key";
  }
  harness.ClickAt({10, 10});
  EXPECT_FALSE(frame.ActiveSelf());
  EXPECT_EQ(Label().caret, -1) << "no caret without the focus";
}

TEST_F(FieldFixture, TheCaretBlinksOnlyWhileFocusedAndShowsAgainOnEachKey) {
  Focus();
  EXPECT_EQ(Label().caret, 0);
  // The caret is shown for blinkSeconds and then hidden for as long. The extra 0.05 moves the
  // checks past each change, and later runs of exactly blinkSeconds keep that margin.
  harness.Run(input.blinkSeconds + 0.05);
  EXPECT_EQ(Label().caret, -1) << "hidden for the second half of a blink";
  harness.Run(input.blinkSeconds);
  EXPECT_EQ(Label().caret, 0);
  harness.Run(input.blinkSeconds);
  // The caret must be hidden here, or the next check could not show that typing brings it back.
  ASSERT_EQ(Label().caret, -1);
  harness.Type("7");
  EXPECT_EQ(Label().caret, 1) << "a key shows the caret at once";
  // The blink is a timed call, not a per-frame update: the loop may sleep between blinks.
  EXPECT_FALSE(engine.NeedsEveryFrame());
  ASSERT_TRUE(engine.SecondsToNextDue().has_value());
  // The next change of the caret is at most one blink away, with a small allowance for rounding.
  EXPECT_LE(*engine.SecondsToNextDue(), input.blinkSeconds + 1e-6);
  harness.ClickAt({10, 10});
  EXPECT_FALSE(input.IsInvoking("Blink")) << "an unfocused field asks for no frames";
}

TEST_F(FieldFixture, SelectAllOnFocusLetsTypingReplaceTheOldText) {
  input.selectAllOnFocus = true;
  input.contentType = TextInput::ContentType::IntegerNumber;
  input.SetText("50");
  Focus();
  EXPECT_TRUE(input.AllSelected());
  EXPECT_TRUE(Label().selected);
  EXPECT_EQ(Label().caret, -1) << "the selection shows instead of the caret";
  // Typing with everything selected clears the text first, so "50" becomes "1" and the selection
  // ends. The following "5" is then put in at the caret, giving "15".
  harness.Type("1");
  EXPECT_EQ(input.GetText(), "1") << "the old fee is replaced, not appended to";
  EXPECT_FALSE(Label().selected);
  harness.Type("5");
  EXPECT_EQ(input.GetText(), "15") << "only the first key replaces";
  // A press on the focused field keeps the caret; a new focus selects again.
  Focus();
  EXPECT_FALSE(input.AllSelected());
  harness.ClickAt({10, 10});
  Focus();
  ASSERT_TRUE(input.AllSelected());
  harness.PressKey(Key::Backspace);
  EXPECT_EQ(input.GetText(), "") << "Backspace clears a selection";
  input.SetText("42");
  harness.ClickAt({10, 10});
  Focus();
  // Without a selection, Left from the end of "42" would give 1. With one, it goes to the start of
  // the selected text and leaves the text alone.
  harness.PressKey(Key::Left);
  EXPECT_FALSE(input.AllSelected());
  EXPECT_EQ(input.Caret(), 0U) << "Left leaves a selection at its start";
  EXPECT_EQ(input.GetText(), "42");
}

TEST_F(FieldFixture, TheDrawListCarriesTheCaretAlsoOfAnEmptyField) {
  Focus();
  DrawList list;
  engine.BuildDrawList(list);
  // Finds the first text item. The field's label is the only text in this scene, so this is the
  // one that carries the caret.
  const auto text = std::find_if(list.begin(), list.end(), [](const DrawItem& item) {
    return item.kind == DrawItem::Kind::Text;
  });
  ASSERT_NE(text, list.end()) << "an empty focused field still draws its caret";
  EXPECT_EQ(text->caret, 0);
  EXPECT_TRUE(text->text.empty());
  DrawList later;
  // Long enough to pass one blink, so the second list has the caret hidden while everything else
  // is the same.
  harness.Run(input.blinkSeconds + 0.05);
  engine.BuildDrawList(later);
  EXPECT_FALSE(SameDrawing(list, later)) << "a blink is a change that needs a frame";
}

TEST_F(ScreenFixture, TogglesInAGroupAndSliderDrag) {
  GameObject& groupObject = engine.CreateObject("Modes", &canvas);
  auto& group = groupObject.AddComponent<ToggleGroup>();
  GameObject& easyObject = MakeControl("Easy", {200, 200}, {80, 80}, &groupObject);
  GameObject& hardObject = MakeControl("Hard", {500, 200}, {80, 80}, &groupObject);
  auto& easy = easyObject.AddComponent<Toggle>();
  auto& hard = hardObject.AddComponent<Toggle>();
  // Joining a group is an explicit step: turning one toggle on can switch off the others only when
  // the group knows them.
  group.Register(easy);
  group.Register(hard);
  easy.SetIsOn(true);
  harness.ClickAt({500, 200});
  EXPECT_TRUE(hard.IsOn());
  EXPECT_FALSE(easy.IsOn());
  harness.ClickAt({500, 200});
  EXPECT_TRUE(hard.IsOn()) << "the group keeps one on";

  GameObject& sliderObject = MakeControl("Music", {360, 1000}, {400, 40});
  auto& slider = sliderObject.AddComponent<Slider>();
  float reported = -1;
  const Subscription reporting =
      slider.onValueChanged.Subscribe([&reported](float v) { reported = v; });
  // The track runs from 160 to 560, so a press at 260 is 100 of 400 along it and gives 0.25
  // without any drag.
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerDown, {260, 1000})});
  EXPECT_NEAR(slider.Value(), 0.25F, 1e-4);
  // 900 lies far outside the slider, yet the slider that took the press goes on following the
  // pointer until the release.
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerMove, {900, 1000})});
  EXPECT_EQ(slider.Value(), 1.0F) << "clamped to the track";
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerUp, {900, 1000})});
  EXPECT_EQ(reported, 1.0F);
}

TEST_F(ScreenFixture, ScrollListClipsAndDragsWithoutClickingRows) {
  GameObject& listObject = MakeControl("List", {360, 400}, {400, 200});
  auto& list = listObject.AddComponent<ScrollList>();
  GameObject& content = engine.CreateObject("Content", &listObject);
  content.transform.size = {400, 1000};
  list.content = content.Handle();
  // Lines up the top of the content with the top of the list. The list spans 300 to 500 and the
  // content is 1000 high, so its centre lies at 0 on screen. A child at 450 in the content then
  // also appears at 450.
  list.SetScrollOffset(0);
  GameObject& row = MakeControl("Row", {0, 450}, {400, 100}, &content);  // top row
  int rowClicks = 0;
  const Subscription rowCounting =
      row.AddComponent<Button>().onClick.Subscribe([&rowClicks] { ++rowClicks; });
  // Spans 200 to 300, so it begins where the list ends and is clipped away completely, although it
  // is active and has a button.
  GameObject& hidden =
      MakeControl("Hidden", {0, 250}, {400, 100}, &content);  // below the list edge
  int hiddenClicks = 0;
  const Subscription hiddenCounting =
      hidden.AddComponent<Button>().onClick.Subscribe([&hiddenClicks] { ++hiddenClicks; });

  harness.ClickAt({360, 450});
  EXPECT_EQ(rowClicks, 1);
  harness.ClickAt({360, 250});  // where the clipped row lies, below the list
  EXPECT_EQ(hiddenClicks, 0) << "a clipped row took a press";

  // The pointer goes up by 30 and then by 70 more before the release. The offset counts from the
  // press, so it ends at 100 with nothing lost to the first small move, and the release is no
  // longer a click.
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerDown, {360, 450})});
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerMove, {360, 480})});
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerMove, {360, 550})});
  harness.Step({InputEvent::Pointer(InputEvent::Type::PointerUp, {360, 550})});
  EXPECT_EQ(rowClicks, 1) << "a drag clicked a row";
  EXPECT_NEAR(list.ScrollOffset(), 100, 1e-3);
}

}  // namespace
}  // namespace quarzel
