#include "app/screens/offline_game_play_screen_handler.h"

#include <cstdio>

#include "app/ads/ads_manager.h"
#include "app/game_panel.h"
#include "app/game_screen.h"
#include "app/ports/cloud_stats_port.h"
#include "app/ports/master_mode_port.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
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

void SetActive(const std::weak_ptr<GameObject>& o, bool value) {
  if (auto p = o.lock())
    p->SetActive(value);
}

Animator* GetAnimator(const std::weak_ptr<GameObject>& o) {
  auto p = o.lock();
  return p ? p->GetComponent<Animator>() : nullptr;
}

GameObject& Veil(GameObject& root, const std::string& name) {
  GameObject& veil = ui::Node(root, name, {0, 0}, {720, 1280});
  Image& dim = veil.AddComponent<Image>();
  dim.color = Color{8, 10, 16, 170};
  dim.raycastTarget = true;
  return veil;
}

GamePanel& PopIn(GameObject& panel) {
  auto& anim = panel.AddComponent<GamePanel>();
  anim.MyAnimationType = ScreenAnimations::ScaleScreen;
  anim.TimeToAnimate = 0.3;
  anim.StartingValue = {0.5F, 0.5F, 1};
  anim.EndingValue = {1, 1, 1};
  return anim;
}

}  // namespace

void ResultPlayer::SetPlayerResult(PicturePtr picture, const std::string& name,
                                   const std::string& score) {
  if (auto a = avatarImage.lock())
    a->GetComponent<Image>()->picture = std::move(picture);
  if (auto n = playerNameText.lock())
    n->GetComponent<Text>()->text = name;
  if (Text* s = Score())
    s->text = score;
}

void OfflineGamePlayScreenHandler::SetResultEntry(int seatIndex, const std::string& name,
                                                  PicturePtr picture) {
  if (seatIndex < 0 || seatIndex >= static_cast<int>(players.size()))
    return;
  const ResultPlayer& row = players[static_cast<std::size_t>(seatIndex)];
  if (auto n = row.playerNameText.lock())
    n->GetComponent<Text>()->text = name;
  if (auto a = row.avatarImage.lock(); a && picture)
    a->GetComponent<Image>()->picture = std::move(picture);
}

Text* ResultPlayer::Score() const {
  auto s = scoreText.lock();
  return s ? s->GetComponent<Text>() : nullptr;
}

GameObject& OfflineGamePlayScreenHandler::Build(Engine&, GameObject& canvas) {
  using H = OfflineGamePlayScreenHandler;
  // No ground of its own: the match table is drawn below and its targets take presses.
  GameObject& root = ui::Node(canvas, "OfflineGamePlayScreen", {360, 640}, {720, 1280});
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
  introAnim.AddClip(AnimationClip{
      "idle", 0.01, false, [](GameObject& o, double) { o.GetComponent<Text>()->color.a = 0; }});
  introAnim.AddClip(AnimationClip{
      "startanimation", 3.0, false, [](GameObject& o, double t) {
        const float k = static_cast<float>(t);
        const float s = k < 0.4F ? 0.4F + 1.6F * k : 1.05F - 0.05F * std::min(1.0F, k - 0.4F);
        o.transform.localScale = {s, s, 1};
        const float fade = k < 2.4F ? 1.0F : std::max(0.0F, (3.0F - k) / 0.6F);
        o.GetComponent<Text>()->color.a = static_cast<std::uint8_t>(255 * fade);
      }});
  introAnim.AddTransition("startanimation", "startanimation");
  introAnim.Play("idle");
  h.startGameAnimation = intro.Handle();

  GameObject& leave = Veil(root, "LeaveGamePanel");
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
  h.LeaveGamePanel = leave.Handle();

  GameObject& result = Veil(root, "ResultPanel");
  GameObject& resultPanel = ui::Panel(result, "Panel", {0, 20}, {650, 1020});
  PopIn(resultPanel);
  ui::AddText(resultPanel, "Title", "Match over", {0, 440}, {520, 70}, 44, true,
              ui::TextRole::OnPanel);
  GameObject& medal = ui::Node(resultPanel, "WinningMedal", {0, 310}, {150, 150});
  medal.AddComponent<Image>().picture = ui::IconPicture(ui::Icon::Medal);
  Animator& medalAnim = medal.AddComponent<Animator>();
  medalAnim.unscaledTime = true;
  medalAnim.AddClip(AnimationClip{"medalAnime", 1.2, true, [](GameObject& o, double t) {
                                    const float s =
                                        1.0F + 0.08F * static_cast<float>(std::sin(t * 5.236));
                                    o.transform.localScale = {s, s, 1};
                                  }});
  medalAnim.AddTransition("medalAnime", "medalAnime");
  medal.SetActive(false);
  h.winningMedal = medal.Handle();
  h.WinningText = ui::AddText(resultPanel, "WinningText", "", {0, 190}, {610, 90}, 28, true,
                              ui::TextRole::OnPanel)
                      .Object()
                      .Handle();
  const char* seatNames[4] = {"You", "Player 2", "Player 3", "Player 4"};
  for (int i = 0; i < 4; ++i) {
    const float y = 70 - 130.0F * static_cast<float>(i);
    GameObject& row = ui::Node(resultPanel, "Player" + std::to_string(i + 1), {0, y}, {580, 116});
    Image& ground = row.AddComponent<Image>();
    ground.picture = ui::RoundedFill(580, 116, 24);
    ground.color = Color{40, 46, 60, 235};
    ResultPlayer& p = h.players[static_cast<std::size_t>(i)];
    p.row = row.Handle();
    p.avatarImage = ui::AddImage(row, "Avatar", {-220, 0}, {90, 90},
                                 i == 0 ? ui::DefaultAvatar() : ui::SeatPicture(i + 1))
                        .Object()
                        .Handle();
    p.playerNameText = ui::AddText(row, "Name", seatNames[i], {-40, 0}, {240, 60}, 30, true,
                                   ui::TextRole::OnButton, TextAnchor::MiddleLeft)
                           .Object()
                           .Handle();
    GameObject& score = ui::Node(row, "Score", {150, 0}, {120, 60});
    Text& scoreText = score.AddComponent<Text>();
    scoreText.fontSize = 40;
    scoreText.bold = true;
    scoreText.color = ui::kWhite;
    p.scoreText = score.Handle();
    p.winnerImage =
        ui::AddImage(row, "Winner", {240, 0}, {70, 70}, ui::IconPicture(ui::Icon::Trophy))
            .Object()
            .Handle();
  }
  Bind<H>(ui::AddButton(resultPanel, "HomeButton", "Home", {0, -430}, {300, 100}), h,
          [](H& s) { s.OnHomeButtonClick(); });
  result.SetActive(false);
  h.ResultPanel = result.Handle();
  return root;
}

void OfflineGamePlayScreenHandler::Awake() {
  if (OfflineMatchPort* match = Services().offlineMatch)
    match->SetResultSink(this);
}

void OfflineGamePlayScreenHandler::OnDestroy() {
  if (UIManager* ui = Ui(); ui != nullptr && ui->services != nullptr && ui->services->offlineMatch)
    ui->services->offlineMatch->SetResultSink(nullptr);
}

int OfflineGamePlayScreenHandler::SeatCount() const {
  const GameManager* game = GameManager::Instance();
  return game != nullptr && game->NumberOfPlayers ? names::SeatCount(*game->NumberOfPlayers) : 0;
}

bool OfflineGamePlayScreenHandler::MasterMode() const {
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
  Invoke("startgame", 3.0, [this] { startgame(); });
  if (PreferenceManager::IsSignedIn())
    UpdateGamesPlayed();
  if (auto* ads = AdsManager::Instance())
    ads->HideBannerAd();
}

void OfflineGamePlayScreenHandler::ShowStakes() {
  // A master match shows what is at stake: the entry fee paid and the pot a win takes.
  const bool master = MasterMode();
  const int fee = PreferenceManager::GetInt(keys::kEntryFeeAmount, 0);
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
  CancelInvoke("PauseGame");
  ButtonSound();
}

void OfflineGamePlayScreenHandler::OnYesButtonClick() {
  CancelInvoke("PauseGame");
  // A match left within its first 3 seconds never starts.
  CancelInvoke("startgame");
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
  const int seats = SeatCount();
  OfflineMatchPort* match = Services().offlineMatch;
  for (int i = 0; i < 4; ++i) {
    ResultPlayer& p = players[static_cast<std::size_t>(i)];
    const bool shown = i < seats;
    SetActive(p.row, shown);
    if (shown && match != nullptr) {
      if (Text* score = p.Score())
        score->text = std::to_string(match->MatchPoints(i + 1));
    }
  }
  for (ResultPlayer& p : players) {
    SetActive(p.winnerImage, false);
    if (Text* score = p.Score())
      score->color = ui::kWhite;
  }
  const int seat = names::SeatOfPlayer(winner);
  if (seat >= 1) {
    ResultPlayer& p = players[static_cast<std::size_t>(seat - 1)];
    SetActive(p.winnerImage, true);
    if (Text* score = p.Score(); score != nullptr && match != nullptr)
      score->color = match->HighlightColor();
  }
  SetWinningText("Don't Lose Hope. Try Next Time.");
  if (winner == names::kPlayer1 && PreferenceManager::IsSignedIn()) {
    SetActive(winningMedal, true);
    if (Animator* medal = GetAnimator(winningMedal))
      medal->SetTrigger("medalAnime");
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
    endDueToTime = false;
  }
}

void OfflineGamePlayScreenHandler::UpdateGamesPlayed() {
  PreferenceManager::TotalGamesPlayed(PreferenceManager::TotalGamesPlayed() + 1);
  SendCount(Counter::GamesPlayed, 1);
}

void OfflineGamePlayScreenHandler::UpdateWins() {
  PreferenceManager::Wins(PreferenceManager::Wins() + 1);
  if (MasterMode()) {
    Services().masterMode->RestoreDifficulty();
    if (WalletPort* wallet = Services().wallet) {
      wallet->setMasterWins();
      const int prize = SeatCount() * PreferenceManager::GetInt(keys::kEntryFeeAmount, 0);
      SetWinningText("Congradulations! You Win " + std::to_string(prize) + " Coins.");
      wallet->CurrentMatch().matchWinOrLose = "Win";
      wallet->CurrentMatch().coinsAfter = wallet->Coins() + prize;
      wallet->SendMatchData();
      wallet->addCoins(wallet->Coins() + prize);
    }
  }
  SendCount(Counter::Wins, 1);
}

void OfflineGamePlayScreenHandler::SendCount(Counter counter, int attempt) {
  CloudStatsPort* cloud = Services().cloudStats;
  if (cloud == nullptr)
    return;
  std::weak_ptr<Behaviour> self = weak_from_this();
  auto done = [self, counter, attempt](CloudResult result) {
    auto me = std::dynamic_pointer_cast<OfflineGamePlayScreenHandler>(self.lock());
    if (!me || result == CloudResult::Successfull)
      return;
    if (attempt >= kMaxStatisticsAttempts) {
      ++me->sendsGivenUp;
      std::fprintf(stderr, "quarzel: the %s count was not saved to the cloud after %d tries\n",
                   counter == Counter::Wins ? "wins" : "games played", attempt);
      return;
    }
    // Sent again from the frame loop, so an answer that comes at once cannot recurse.
    me->GetEngine().Queue().Post([self, counter, attempt] {
      if (auto again = std::dynamic_pointer_cast<OfflineGamePlayScreenHandler>(self.lock()))
        again->SendCount(counter, attempt + 1);
    });
  };
  if (counter == Counter::GamesPlayed)
    cloud->UpdateTotalGamesPlayed(PreferenceManager::TotalGamesPlayed(), done);
  else
    cloud->UpdateWins(PreferenceManager::Wins(), done);
}

void OfflineGamePlayScreenHandler::OnHomeButtonClick() {
  SetActive(winningMedal, false);
  if (OfflineMatchPort* match = Services().offlineMatch) {
    match->ResetGame();
    match->ResetBoardPositions();
  }
  Show(GameScreens::MainScreen);
  ButtonSound();
}

}  // namespace quarzel
