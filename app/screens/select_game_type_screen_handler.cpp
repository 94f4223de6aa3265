/*
 * Sets up an offline match: who plays, how many seats and, in master mode, the entry fee. OnEnable
 * resets the screen each time and goes straight to the seat panel with computer opponents chosen.
 * The choices are written to GameManager, and a seat button then leads to ChooseSeats, which opens
 * the game screen only if ModeSetting agrees. The wallet and the master mode state come from the
 * shared services.
 */
#include "app/screens/select_game_type_screen_handler.h"

#include <charconv>

#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/mode_response.h"
#include "app/ports/master_mode_port.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/shell_names.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"
#include "platform/engine/text_input.h"

namespace quarzel {
namespace {

void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

GameObject& SelectPanel(GameObject& root, const std::string& name, const std::string& title,
                        float height) {
  // The y of 20 is also the end of the slide below; keep the two equal so the panel settles where
  // it was placed.
  GameObject& panel = ui::Panel(root, name, {0, 20}, {640, height});
  auto& anim = panel.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::MoveScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0, -1300, 0};
  anim.EndingValue = {0, 20, 0};
  anim.MyTweenType = Ease::easeOutQuad;
  // Keeps the title 70 below the top edge at either size: y is 240 for a height of 620 and 380 for
  // 900.
  ui::AddText(panel, "Title", title, {0, height / 2 - 70}, {560, 70}, 38, true,
              ui::TextRole::OnPanel);
  return panel;
}

// A whole number, or nothing for any other text.
std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // Parsing has to use up the whole text: "12a" stops early and gives nothing, as do a leading
  // space or plus sign and a number too large for long long. "-5" does parse, so callers check the
  // range themselves.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    return std::nullopt;
  return value;
}

}  // namespace

// The handler keeps weak handles to the parts that change later. Limit text, panel visibility and
// seat button heights are set by OnEnable, not here.
GameObject& SelectGameTypeScreenHandler::Build(Engine&, GameObject& canvas) {
  using H = SelectGameTypeScreenHandler;
  GameObject& root = ui::ScreenRoot(canvas, "SelectGameTypeScreen", false);
  auto& h = root.AddComponent<H>();
  auto& anim = root.AddComponent<GameScreen>();
  anim.MyAnimationType = ScreenAnimations::None;
  ui::TitleBar(root, "New match", nullptr);
  Bind<H>(ui::AddButton(root, "AboutUsButton", "", {296, 560}, {96, 96}, ui::ButtonStyle::Icon,
                        ui::IconPicture(ui::Icon::Info)),
          h, [](H& s) { s.OnAboutUsButtonClick(); });

  GameObject& typePanel = SelectPanel(root, "SelectGameTypePanel", "Who do you play against?", 620);
  Bind<H>(ui::AddButton(typePanel, "PlayerVsAIButton", "Computer seats", {0, 100}, {500, 110},
                        ui::ButtonStyle::Accent, ui::SeatPicture(2), 34),
          h, [](H& s) { s.OnPlayerVsAIButtonClick(); });
  Bind<H>(ui::AddButton(typePanel, "PlayerVsPlayerButton", "Named players", {0, -40}, {500, 110},
                        ui::ButtonStyle::Accent, ui::IconPicture(ui::Icon::Person), 34),
          h, [](H& s) { s.OnPlayerVsPlayerButtonClick(); });
  Bind<H>(ui::AddButton(typePanel, "BackButton", "Back", {0, -200}, {260, 90},
                        ui::ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Back)),
          h, [](H& s) { s.OnGameTypePanelBackButtonClick(); });
  h.selectGameTypePanel = typePanel.Handle();

  GameObject& seatsPanel = SelectPanel(root, "SelectNumberOfPlayersPanel", "How many seats?", 900);
  const char* labels[3] = {"2 Players", "3 Players", "4 Players"};
  const char* names[3] = {"TwoPlayersButton", "ThreePlayersButton", "FourPlayersButton"};
  void (H::*calls[3])() = {&H::OnTwoPlayersButtonClick, &H::OnThreePlayersButtonClick,
                           &H::OnFourPlayersButtonClick};
  for (int i = 0; i < 3; ++i) {
    // Copied for the lambda, since the array of member pointers is gone when Build returns.
    auto call = calls[i];
    // The names are looked up again by CheckEntryFee, which also replaces these heights.
    Button& b =
        ui::AddButton(seatsPanel, names[i], labels[i], {0, 260 - 125.0F * static_cast<float>(i)},
                      {500, 105}, ui::ButtonStyle::Accent, nullptr, 34);
    Bind<H>(b, h, [call](H& s) { (s.*call)(); });
  }
  // The fee comes first, under the title: it must be filled before a seat count is pressed.
  GameObject& fee = ui::Node(seatsPanel, "EntryFee", {0, 215}, {560, 200});
  h.EntryFeeLimitText =
      ui::AddText(fee, "EntryFeeLimitText", "", {0, 70}, {540, 50}, 26, true, ui::TextRole::OnPanel)
          .Object()
          .Handle();
  TextInput& amount = ui::AddInput(fee, "EntryFeeAmount", "Entry fee in coins", {0, 0}, {420, 80});
  amount.contentType = TextInput::ContentType::IntegerNumber;
  // Nine digits reach 999,999,999 at most, which fits the int that ModeSetting converts the fee
  // to.
  amount.characterLimit = 9;
  // The last fee is kept in the box; a press selects it, so typing puts in a new one.
  amount.selectAllOnFocus = true;
  h.EntryFeeAmount = amount.Object().Handle();
  Text& error = ui::AddText(fee, "DisplayErrorMessage",
                            "That fee cannot be staked: it must be at least 1, within the limit "
                            "and no more than your coins.",
                            {0, -80}, {540, 70}, 22, true, ui::TextRole::OnPanel);
  // Both theme colours are replaced, so a theme change keeps the message red instead of giving it
  // the ordinary panel text colour.
  error.Object().GetComponent<ModeResponse>()->lightModeColor = ui::kDanger;
  error.Object().GetComponent<ModeResponse>()->darkModeColor = Color{255, 120, 110, 255};
  error.color = ui::kDanger;
  h.DisplayErrorMessage = error.Object().Handle();
  h.EntryFee = fee.Handle();
  Bind<H>(ui::AddButton(seatsPanel, "BackButton", "Back", {0, -360}, {260, 90},
                        ui::ButtonStyle::Neutral, ui::IconPicture(ui::Icon::Back)),
          h, [](H& s) { s.OnSelectPlayersPanelBackButtonClick(); });
  h.selectNumberOfPlayersPanel = seatsPanel.Handle();
  return root;
}

// Clears what an earlier visit left behind, such as the fee error, and reads the fee limit afresh.
// Without a wallet the limit reads 0, and ModeSetting then refuses any fee.
void SelectGameTypeScreenHandler::OnEnable() {
  SetActive(selectGameTypePanel, true);
  const int maximum = Services().wallet != nullptr ? Services().wallet->MaxEntryFee() : 0;
  if (auto t = EntryFeeLimitText.lock())
    t->GetComponent<Text>()->text = "Enter Entry Fee b/w 1-" + std::to_string(maximum);
  SetActive(selectNumberOfPlayersPanel, false);
  SetActive(DisplayErrorMessage, false);
  CheckEntryFee();
  // Selects computer seats and swaps the panels, so this must come after the two panel resets
  // above, which would otherwise undo it.
  OnPlayerVsAIButtonClick();
}

void SelectGameTypeScreenHandler::CheckEntryFee() {
  const bool master = Services().masterMode->isMasterModePlaying();
  SetActive(EntryFee, master);
  // The seat buttons sit under the fee when there is one, higher up when there is not.
  if (auto panel = selectNumberOfPlayersPanel.lock()) {
    // In master mode the buttons stand at 30, -95 and -220, below the fee block that ends at 115;
    // otherwise at 240, 115 and -10.
    const float top = master ? 30.0F : 240.0F;
    int i = 0;
    for (const char* name : {"TwoPlayersButton", "ThreePlayersButton", "FourPlayersButton"}) {
      if (GameObject* b = panel->Find(name))
        b->transform.localPosition.y = top - 125.0F * static_cast<float>(i);
      // Counts even when a button is not found, so the others keep their own places.
      ++i;
    }
  }
}

void SelectGameTypeScreenHandler::OnPlayerVsPlayerButtonClick() {
  if (auto* game = GameManager::Instance())
    game->GameType = names::kOfflinePlayerVsPlayer;
  SetActive(selectGameTypePanel, false);
  SetActive(selectNumberOfPlayersPanel, true);
  ButtonSound();
}

// Plays no sound, unlike the choice of named players: OnEnable calls this too, and the sound would
// be heard whenever the screen opens.
void SelectGameTypeScreenHandler::OnPlayerVsAIButtonClick() {
  if (auto* game = GameManager::Instance())
    game->GameType = names::kOfflinePlayerVsAI;
  SetActive(selectGameTypePanel, false);
  SetActive(selectNumberOfPlayersPanel, true);
}

void SelectGameTypeScreenHandler::OnGameTypePanelBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void SelectGameTypeScreenHandler::OnSelectPlayersPanelBackButtonClick() {
  Show(GameScreens::MainScreen);
  ButtonSound();
}

void SelectGameTypeScreenHandler::OnAboutUsButtonClick() {
  Overlay(GameScreens::AboutUsScreen);
  ButtonSound();
}

void SelectGameTypeScreenHandler::OnTwoPlayersButtonClick() {
  ChooseSeats(names::kTwoPlayersGame);
}
void SelectGameTypeScreenHandler::OnThreePlayersButtonClick() {
  ChooseSeats(names::kThreePlayersGame);
}
void SelectGameTypeScreenHandler::OnFourPlayersButtonClick() {
  ChooseSeats(names::kFourPlayersGame);
}

// ModeSetting runs first because it can refuse. In that case the seat count is not stored, the
// screen stays open with the error showing, and no sound plays.
void SelectGameTypeScreenHandler::ChooseSeats(const char* numberOfPlayers) {
  if (!ModeSetting())
    return;
  if (auto* game = GameManager::Instance())
    game->NumberOfPlayers = numberOfPlayers;
  Show(GameScreens::OfflineGamePlayScreen);
  ButtonSound();
}

// Returns whether the match may start. Outside master mode it agrees without touching the fee or
// the wallet. In master mode a refusal shows the error and stores nothing, while an accepted fee
// is recorded for the current match and in the preferences.
bool SelectGameTypeScreenHandler::ModeSetting() {
  if (!Services().masterMode->isMasterModePlaying())
    return true;
  WalletPort* wallet = Services().wallet;
  // Stays empty if the input box is gone, which WholeNumber turns into no fee and so into a
  // refusal.
  std::string text;
  if (auto input = EntryFeeAmount.lock())
    text = input->GetComponent<TextInput>()->GetText();
  const std::optional<long long> fee = WholeNumber(text);
  const long long balance = wallet != nullptr ? wallet->Coins() : 0;
  const long long maximum = wallet != nullptr ? wallet->MaxEntryFee() : 0;
  // The missing fee is tested before it is read. With 80 coins and a limit of 100, a fee of 50
  // passes, 90 fails on the coins and 0 fails on the minimum.
  if (!fee || wallet == nullptr || *fee < 1 || *fee > balance || *fee > maximum) {
    SetActive(DisplayErrorMessage, true);
    return false;
  }
  const int amount = static_cast<int>(*fee);
  SetActive(DisplayErrorMessage, false);
  wallet->CurrentMatch().entryFee = amount;
  wallet->addCoins(static_cast<int>(balance) - amount);
  PreferenceManager::SetInt(keys::kEntryFeeAmount, amount);
  return true;
}

}  // namespace quarzel
