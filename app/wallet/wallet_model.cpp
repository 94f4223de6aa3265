/*
 * Keeps cached copies of the player's cloud values and writes changes back through BackendManager.
 * Each request carries a completion handler wrapped by Guard, which drops the answer if the model
 * has been closed since. A successful coin, win or loss write starts a new read instead of
 * altering the cache. Settled balances and match records are written again after growing pauses
 * through ResendLater, up to kMaxMatchSends sends, and counted as lost after that. Open has to
 * come before the first request.
 */
#include "app/wallet/wallet_model.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "backend/cloud/backend_manager.h"
#include "backend/cloud/cloud_json.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"

namespace quarzel {
namespace {

// Doubles the pause for each send after the first: with first at 2, sends of 1, 2 and 3 give 2, 4
// and 8.
double ResendPause(double first, int sends) {
  double pause = first;
  for (int i = 1; i < sends; ++i)
    pause *= 2;
  return pause;
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace

WalletModel::WalletModel(Behaviour& host, Event<>& balanceRead)
    : host(host), balanceRead(balanceRead) {}

// Makes a new token each time, so answers requested before an earlier Close stay dropped after
// reopening.
void WalletModel::Open() {
  alive = std::make_shared<bool>(true);
}

void WalletModel::Close() {
  alive.reset();
}

template <typename... Args>
std::function<void(Args...)> WalletModel::Guard(std::function<void(Args...)> handler) const {
  // Only a weak reference is held, so a pending answer does not keep the token alive. The check
  // comes before the handler runs, since the model the handler points to may be gone after Close.
  return [life = std::weak_ptr<bool>(alive), handler = std::move(handler)](Args... args) {
    if (!life.expired())
      handler(std::move(args)...);
  };
}

template <typename... Args>
std::function<void(Args...)> WalletModel::Guard(void (WalletModel::*handler)(Args...)) {
  return Guard(std::function<void(Args...)>(
      [this, handler](Args... args) { (this->*handler)(std::move(args)...); }));
}

void WalletModel::Log(const std::string& line) {
  std::fprintf(stderr, "quarzel: wallet: %s\n", line.c_str());
}

std::string WalletModel::SignedInUid() {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr || backend->auth == nullptr)
    return "";
  return backend->auth->CurrentUserId();
}

// --- Cloud sync -------------------------------------------------------------------------

void WalletModel::RefreshCloudValues() {
  getCoins();
  getMasterWins();
  getMasterLose();
  getMaxEntryFeelimit();
  getTotalEarnedCoins();
}

void WalletModel::getCoins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetCoins(SignedInUid(), Guard(&WalletModel::OnGetCoinsComplete));
}

void WalletModel::getTotalEarnedCoins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalEarnedCoins(SignedInUid(), Guard(&WalletModel::OnGetTotalEarnedCoinsComplete));
}

void WalletModel::getMasterWins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalMasterWins(SignedInUid(), Guard(&WalletModel::OnGetTotalMasterWinsComplete));
}

void WalletModel::getMasterLose() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetTotalMasterLose(SignedInUid(), Guard(&WalletModel::OnGetTotalMasterLoseComplete));
}

void WalletModel::getMaxEntryFeelimit() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->GetMaxMasterLimit(Guard(&WalletModel::OnGetMasterEntryFeeComplete));
}

void WalletModel::OnGetCoinsComplete(std::int32_t value, CoinResult result) {
  // A failed read leaves the old balance and raises no event. On success the value is stored
  // first, so listeners already see the new one.
  if (result != CoinResult::Successfull)
    return;
  coins = value;
  balanceRead.Raise();
}

void WalletModel::OnGetMasterEntryFeeComplete(std::int32_t value, CoinResult result) {
  if (result == CoinResult::Successfull)
    maxEntryFee = value;
}

// Counts failures per value and reads again at once. If kMaxReadRetries were 3, the first two
// failures would start another read and the third would log and stop, leaving the cached value as
// it was.
void WalletModel::TakeRetriedRead(RetriedRead& read, std::int32_t value, CoinResult result) {
  if (result == CoinResult::Successfull) {
    *read.cached = value;
    read.retries = 0;
  } else if (++read.retries < kMaxReadRetries) {
    (this->*read.readAgain)();
  } else {
    read.retries = 0;
    Log(std::string(read.what) + " could not be read after " + std::to_string(kMaxReadRetries) +
        " tries");
  }
}

void WalletModel::OnGetTotalEarnedCoinsComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(earnedRead, value, result);
}

void WalletModel::OnGetTotalMasterWinsComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(winsRead, value, result);
}

void WalletModel::OnGetTotalMasterLoseComplete(std::int32_t value, CoinResult result) {
  TakeRetriedRead(loseRead, value, result);
}

// The total is the whole new balance, not an amount to add. A write that fails here is not
// repeated, unlike one from StoreSettledBalance.
void WalletModel::addCoins(int total) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    Log("no cloud client; the balance was not stored");
    return;
  }
  backend->UpdateTotalCoinsCouroutine(total, Guard(&WalletModel::OnUpdateCoinsComplete));
}

void WalletModel::OnUpdateCoinsComplete(UpdateData result) {
  // A failed write keeps the cached balance; only a read changes it.
  if (result == UpdateData::Successfull)
    getCoins();
}

void WalletModel::setMasterWins() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->UpdateTotalMasterWins(masterWinCount + 1,
                                   Guard(&WalletModel::OnUpdateMasterWinsComplete));
}

void WalletModel::setMasterLose() {
  if (BackendManager* backend = BackendManager::Instance())
    backend->UpdateTotalMasterLose(masterLoseCount + 1,
                                   Guard(&WalletModel::OnUpdateMasterLoseComplete));
}

// Reads the count back instead of raising it here, so the cache follows the stored value.
void WalletModel::OnUpdateMasterWinsComplete(UpdateData result) {
  if (result == UpdateData::Successfull)
    getMasterWins();
}

void WalletModel::OnUpdateMasterLoseComplete(UpdateData result) {
  if (result == UpdateData::Successfull)
    getMasterLose();
}

// Here tries is the number of the write being made, and ResendLater hands the next number back in.
// The balance is counted as lost once, on running out of tries or on finding no backend.
void WalletModel::StoreSettledBalance(int total, int tries) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    ++settledBalancesLost;
    Log("no cloud client; the balance " + std::to_string(total) +
        " after a payment was not stored");
    return;
  }
  backend->UpdateTotalCoinsCouroutine(
      total, Guard(std::function<void(UpdateData)>([this, total, tries](UpdateData result) {
        if (result == UpdateData::Successfull) {
          getCoins();
          return;
        }
        if (!ResendLater(tries, [this, total](int next) { StoreSettledBalance(total, next); })) {
          ++settledBalancesLost;
          Log("the balance " + std::to_string(total) +
              " after a payment could not be stored after " + std::to_string(tries) + " tries");
        }
      })));
}

// Here sends is how many writes have been made, the failed one included. Returns false without
// scheduling when they are used up, which tells the caller to count the loss. After send 1 the
// wait is kFirstResendPause and again receives 2; after send 2 the wait is twice as long.
bool WalletModel::ResendLater(int sends, std::function<void(int next)> again) {
  if (sends >= kMaxMatchSends)
    return false;
  // Real time: a paused match must not hold the record back.
  auto resend = [](std::function<void(int)> call, int next, double wait) -> Routine {
    co_await WaitForSecondsRealtime(wait);
    call(next);
  };
  // The routine outlives this call, so the lambda captures nothing and gets what it needs as
  // parameters, which the coroutine keeps.
  host.StartRoutine(resend(std::move(again), sends + 1, ResendPause(kFirstResendPause, sends)));
  return true;
}

// --- Match record -----------------------------------------------------------------------

void WalletModel::CreateNewMatch() {
  hasMatch = true;
  current = MatchRecord{};
  // Taken from the cache at opening, so later balance changes do not alter the record's starting
  // value.
  coinsBefore = coins;
  time = LocalDateTime();
}

std::optional<MatchData> WalletModel::matchData() const {
  if (!hasMatch)
    return std::nullopt;
  // The starting balance and the time were fixed by CreateNewMatch; the rest is whatever the
  // current record holds at this call.
  MatchData data;
  data.coinsBefore = coinsBefore;
  data.coinsAfter = current.coinsAfter;
  data.matchWinOrLose = current.matchWinOrLose;
  data.playWithBotorPlayer = current.playWithBotorPlayer;
  data.entryFee = current.entryFee;
  data.time = time;
  return data;
}

void WalletModel::SendMatchData() {
  const std::optional<MatchData> data = matchData();
  if (!data) {
    Log("no stake match has been opened; there is no match record to send");
    return;
  }
  // The text is fixed now: a resend stores this match even after a new one has opened.
  SendMatchJson(MatchDataToJson(*data), 1);
}

void WalletModel::SendMatchJson(const std::string& json, int sends) {
  BackendManager* backend = BackendManager::Instance();
  if (backend == nullptr) {
    ++matchRecordsLost;
    Log("no cloud client; the match record was not stored");
    return;
  }
  // The text is copied into the handler because a resend needs it after this call has returned.
  backend->UpdateMatches(
      json, Guard(std::function<void(UpdateData)>([this, json, sends](UpdateData result) {
        OnUpdateMatchUpdateComplete(json, sends, result);
      })));
}

void WalletModel::OnUpdateMatchUpdateComplete(std::string json, int sends, UpdateData result) {
  if (result == UpdateData::Successfull)
    return;
  if (!ResendLater(sends,
                   [this, json = std::move(json)](int next) { SendMatchJson(json, next); })) {
    ++matchRecordsLost;
    Log("the match record could not be stored after " + std::to_string(sends) + " tries");
  }
}

}  // namespace quarzel
