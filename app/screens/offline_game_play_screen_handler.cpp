/*
 * Drives an offline match from its opening to the return to the main screen. Build lays out the
 * hidden screen and keeps weak handles to parts changed later; Awake registers the screen as the
 * match's result sink. OnEnable plays the intro and starts the match after 3 seconds. The match
 * answers through DisplayResult, which fills the result rows and, in master mode, settles the
 * wallet. Leaving early or going home afterwards resets the match first. The pause works through
 * the engine's time scale, so both answers of the leave dialog set it back to 1.
 */
#include "app/screens/offline_game_play_screen_handler.h"

#include <functional>

#include "app/ads/ads_manager.h"
#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/ports/cloud_stats_port.h"
#include "app/ports/master_mode_port.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/screens/match_dialogs.h"
#include "app/screens/result_panel_view.h"
#include "app/shell_names.h"
#include "app/ui/shell_art.h"
#include "app/ui/ui_factory.h"
#include "engine/game_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/image.h"
#include "platform/engine/text.h"

namespace quarzel {
namespace {

// A handle whose object is gone is skipped silently, so callers need no check of their own.
void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

Animator* GetAnimator(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p ? p->GetComponent<Animator>() : nullptr;
}

}  // namespace

OfflineGamePlayScreenHandler::OfflineGamePlayScreenHandler()
    : statistics(*this, []() -> AppServices& { return Services(); }) {}

void OfflineGamePlayScreenHandler::SetResultEntry(int seatIndex, const std::string& name,
                                                  PicturePtr picture) {
  ResultPanelView::SetEntry(players, seatIndex, name, std::move(picture));
}

GameObject& OfflineGamePlayScreenHandler::Build(Engine&, GameObject& canvas) {
  using H = OfflineGamePlayScreenHandler;
  // No ground of its own: the match table is drawn below and its targets take presses.
  GameObject& root = ui::Node(canvas, "OfflineGamePlayScreen", {360, 640}, {720, 1280});
  // Switched off before the handler is added: OnEnable uses the panel handles, which are filled in
  // further down.
  root.SetActive(false);
  auto& h = root.AddComponent<H>();
  root.AddComponent<GameScreen>();

  GameObject& bar = ui::Node(root, "TopBar", {0, 590}, {720, 100});
  bar.AddComponent<Image>().color = Color{0, 0, 0, 110};
  ui::AddText(bar, "Title", "Offline match", {0, 0}, {400, 70}, 32, true, ui::TextRole::OnButton);
  ui::AddText(bar, "Target", "", {230, 0}, {220, 60}, 22, false, ui::TextRole::OnButton,
              TextAnchor::MiddleRight);
  Bind<H>(ui::AddButton(root, "LeaveGameButton", "", {-306, 590}, {84, 84}, ui::ButtonStyle::Icon,
                        ui::IconPicture(ui::Icon::Back)),
          h, [](H& s) { s.OnLeaveGameButtonClick(); });

  GameObject& intro = ui::Node(root, "StartGameAnimation", {0, 120}, {600, 160});
  Text& introText = intro.AddComponent<Text>();
  introText.text = "Get ready!";
  introText.fontSize = 72;
  introText.bold = true;
  introText.color = ui::kWhite;
  Animator& introAnim = intro.AddComponent<Animator>();
  // The resting clip keeps the text transparent until OnEnable triggers the intro.
  introAnim.AddClip(AnimationClip{
      "idle", 0.01, false, [](GameObject& o, double) { o.GetComponent<Text>()->color.a = 0; }});
  introAnim.AddClip(AnimationClip{
      "startanimation", 3.0, false, [](GameObject& o, double t) {
        const float k = static_cast<float>(t);
        // The text grows from 0.4 to about 1.04 in the first 0.4 seconds, then settles from 1.05
        // to 1 by 1.4 seconds. It stays opaque until 2.4 and fades out by 3.0; at 2.7 the fade is
        // about 0.5, an alpha near 127. The lower bound of 0 keeps a time past 3.0 from giving a
        // negative alpha.
        const float s = k < 0.4F ? 0.4F + 1.6F * k : 1.05F - 0.05F * std::min(1.0F, k - 0.4F);
        o.transform.localScale = {s, s, 1};
        const float fade = k < 2.4F ? 1.0F : std::max(0.0F, (3.0F - k) / 0.6F);
        o.GetComponent<Text>()->color.a = static_cast<std::uint8_t>(255 * fade);
      }});
  introAnim.AddTransition("startanimation", "startanimation");
  introAnim.Play("idle");
  h.startGameAnimation = intro.Handle();

  GameObject& leave = MatchVeil(root, "LeaveGamePanel");
  GameObject& leavePanel = ui::Panel(leave, "Panel", {0, 0}, {600, 440});
  PopIn(leavePanel);
  ui::AddText(leavePanel, "Title", "Leave the match?", {0, 130}, {520, 70}, 40, true,
              ui::TextRole::OnPanel);
  ui::AddText(leavePanel, "Message", "The game is paused. Leaving ends this match.", {0, 30},
              {540, 120}, 26, false, ui::TextRole::Muted);
  Bind<H>(ui::AddButton(leavePanel, "YesButton", "Yes", {-130, -110}, {220, 96},
                        ui::ButtonStyle::Danger),
          h, [](H& s) { s.OnYesButtonClick(); });
  Bind<H>(ui::AddButton(leavePanel, "NoButton", "No", {130, -110}, {220, 96}), h,
          [](H& s) { s.OnNoButtonClick(); });
  leave.SetActive(false);
  // The handle is the veil's, so one switch shows or hides the dimming and the dialog together.
  h.LeaveGamePanel = leave.Handle();

  ResultPanelOptions resultOptions;
  resultOptions.names = {"You", "Player 2", "Player 3", "Player 4"};
  resultOptions.pictures = {ui::DefaultAvatar(), ui::SeatPicture(2), ui::SeatPicture(3),
                            ui::SeatPicture(4)};
  ResultPanelView result = ResultPanelView::Build(root, resultOptions);
  Bind<H>(*result.homeButton, h, [](H& s) { s.OnHomeButtonClick(); });
  h.ResultPanel = result.panel;
  h.players = result.players;
  h.WinningText = result.text;
  h.winningMedal = result.medal;
  return root;
}

void OfflineGamePlayScreenHandler::Awake() {
  if (OfflineMatchPort* match = Services().offlineMatch)
    match->SetResultSink(this);
}

void OfflineGamePlayScreenHandler::OnDestroy() {
  // Each step is tested because the UI manager or its services may already be gone at teardown.
  // Clearing the sink keeps the match from calling a destroyed screen.
  if (UIManager* ui = Ui(); ui != nullptr && ui->services != nullptr && ui->services->offlineMatch)
    ui->services->offlineMatch->SetResultSink(nullptr);
}

int OfflineGamePlayScreenHandler::SeatCount() const {
  const GameManager* game = GameManager::Instance();
  // Without a game manager or a chosen number of players the count is 0, which makes the pot and
  // the prize 0 as well.
  return game != nullptr && game->NumberOfPlayers ? names::SeatCount(*game->NumberOfPlayers) : 0;
}

bool OfflineGamePlayScreenHandler::MasterMode() const {
  // True implies that the master-mode port exists, which is why callers use Services().masterMode
  // after this test without checking it again.
  return Services().masterMode != nullptr && Services().masterMode->isMasterModePlaying();
}

void OfflineGamePlayScreenHandler::OnEnable() {
  SetActive(LeaveGamePanel, false);
  SetActive(ResultPanel, false);
  if (Animator* intro = GetAnimator(startGameAnimation))
    intro->SetTrigger("startanimation");
  if (GameObject* target = Object().Find("TopBar/Target"))
    target->GetComponent<Text>()->text =
        "First to " + std::to_string(PreferenceManager::WinningPoints());
  ShowStakes();
  // The delay equals the length of the intro clip, so play begins when the text has faded out. The
  // name given here is the one OnYesButtonClick cancels.
  Invoke("startgame", 3.0, [this] { startgame(); });
  // Counted when the screen opens, not when a result comes, so a match left early counts too.
  if (PreferenceManager::IsSignedIn())
    UpdateGamesPlayed();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

void OfflineGamePlayScreenHandler::ShowStakes() {
  // A master match shows what is at stake: the entry fee paid and the pot a win takes.
  const bool master = MasterMode();
  const int fee = PreferenceManager::GetInt(keys::kEntryFeeAmount, 0);
  // With a fee of 50 and 4 seats the title reads "Stake 50  Pot 200". Both labels are rewritten at
  // each opening, since the previous match may have been of the other kind.
  if (GameObject* title = Object().Find("TopBar/Title"))
    title->GetComponent<Text>()->text =
        master ? "Stake " + std::to_string(fee) + "  Pot " + std::to_string(SeatCount() * fee)
               : "Offline match";
  if (GameObject* message = Object().Find("LeaveGamePanel/Panel/Message"))
    message->GetComponent<Text>()->text =
        master ? "The game is paused. Leaving ends this match and the entry fee of " +
                     std::to_string(fee) + " coins is lost."
               : "The game is paused. Leaving ends this match.";
}

void OfflineGamePlayScreenHandler::startgame() {
  if (OfflineMatchPort* match = Services().offlineMatch)
    match->StartGame();
}

void OfflineGamePlayScreenHandler::OnLeaveGameButtonClick() {
  // The panel's pop-in takes 0.3 seconds, so the delay lets it reach full size before time stops.
  Invoke("PauseGame", 0.5, [this] { PauseGame(); });
  SetActive(LeaveGamePanel, true);
  ButtonSound();
}

void OfflineGamePlayScreenHandler::PauseGame() {
  GetEngine().SetTimeScale(0);
}

void OfflineGamePlayScreenHandler::OnNoButtonClick() {
  GetEngine().SetTimeScale(1);
  SetActive(LeaveGamePanel, false);
  // A "No" within the first 0.5 seconds comes before the pause; left pending, the pause would
  // freeze the match with no dialog open to end it.
  CancelInvoke("PauseGame");
  ButtonSound();
}

void OfflineGamePlayScreenHandler::OnYesButtonClick() {
  CancelInvoke("PauseGame");
  // A match left within its first 3 seconds never starts.
  CancelInvoke("startgame");
  // The pause may already have set the scale to 0, and the main screen must not inherit that.
  GetEngine().SetTimeScale(1);
  if (OfflineMatchPort* match = Services().offlineMatch) {
    match->ResetGame();
    match->ResetBoardPositions();
  }
  Show(GameScreens::MainScreen);
  if (auto* game = GameManager::Instance())
    game->DisplayRegularAd.Raise();
  ButtonSound();
  if (MasterMode()) {
    if (WalletPort* wallet = Services().wallet) {
      wallet->CurrentMatch().matchWinOrLose = "Leave";
      // Leaving pays nothing back, so the balance is recorded as it stands.
      wallet->CurrentMatch().coinsAfter = wallet->Coins();
      wallet->SendMatchData();
    }
    Services().masterMode->RestoreDifficulty();
  }
}

void OfflineGamePlayScreenHandler::SetWinningText(const std::string& text) {
  if (auto w = WinningText.lock())
    w->GetComponent<Text>()->text = text;
}

void OfflineGamePlayScreenHandler::DisplayResult(const std::string& winner) {
  SetActive(ResultPanel, true);
  OfflineMatchPort* match = Services().offlineMatch;
  // Stays empty when there is no match to ask, and is passed to ShowRows like that.
  std::function<int(int)> points;
  if (match != nullptr)
    points = [match](int seat) { return match->MatchPoints(seat); };
  ResultPanelView::ShowRows(players, SeatCount(), points,
                            match != nullptr ? match->HighlightColor() : ui::kWhite,
                            names::SeatOfPlayer(winner));
  // The text is written in layers and the last one stands: this line first, the winning line over
  // it, the prize line from UpdateWins over that in a master match, and the time-out line over
  // them all.
  SetWinningText("Don't Lose Hope. Try Next Time.");
  if (winner == names::kPlayer1 && PreferenceManager::IsSignedIn()) {
    ResultPanelView::ShowMedal(winningMedal);
    SetWinningText("Congradulations! You Win");
    UpdateWins();
  } else if (MasterMode()) {
    if (WalletPort* wallet = Services().wallet) {
      wallet->setMasterLose();
      wallet->CurrentMatch().matchWinOrLose = "Lose";
      wallet->CurrentMatch().coinsAfter = wallet->Coins();
      wallet->SendMatchData();
      wallet->addCoins(wallet->Coins());
    }
  }
  if (endDueToTime) {
    SetWinningText("Sorry! Match end due to time out");
    // The flag holds for one result; left set, it would put the time-out text on the next match
    // too.
    endDueToTime = false;
  }
}

void OfflineGamePlayScreenHandler::UpdateGamesPlayed() {
  statistics.UpdateGamesPlayed();
}

void OfflineGamePlayScreenHandler::UpdateWins() {
  // The win is stored on the device before the settlement and sent after it, so the settlement
  // does not wait for the cloud.
  statistics.CountWin();
  if (MasterMode()) {
    Services().masterMode->RestoreDifficulty();
    if (WalletPort* wallet = Services().wallet) {
      wallet->setMasterWins();
      // The prize is the whole pot, the winner's own fee included: 4 seats at 50 coins give 200.
      const int prize = SeatCount() * PreferenceManager::GetInt(keys::kEntryFeeAmount, 0);
      SetWinningText("Congradulations! You Win " + std::to_string(prize) + " Coins.");
      wallet->CurrentMatch().matchWinOrLose = "Win";
      wallet->CurrentMatch().coinsAfter = wallet->Coins() + prize;
      wallet->SendMatchData();
      // The argument is the new balance, not the gain: with 500 coins and a prize of 200, 700 is
      // passed.
      wallet->addCoins(wallet->Coins() + prize);
    }
  }
  statistics.SendWins();
}

void OfflineGamePlayScreenHandler::OnHomeButtonClick() {
  // OnEnable resets the panels but not the medal, so the medal is put away here before another
  // match can show it.
  SetActive(winningMedal, false);
  if (OfflineMatchPort* match = Services().offlineMatch) {
    match->ResetGame();
    match->ResetBoardPositions();
  }
  Show(GameScreens::MainScreen);
  ButtonSound();
}

}  // namespace quarzel
