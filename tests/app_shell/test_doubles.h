/*
 * Doubles for the shell's ports that let a test see what was asked and decide what comes back.
 * Calls are counted or stored in public fields that tests read directly. Answers come from fields
 * the test sets beforehand or, for ads, from callbacks the test fires later.
 */
#pragma once

#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/ads/ad_provider.h"
#include "app/ports/cloud_stats_port.h"
#include "app/ports/room_connection_port.h"
#include "app/ports/share_sheet.h"
#include "app/ports/wallet_port.h"
#include "app/screens/offline_match_port.h"

namespace quarzel::test {

// Loads complete only when the test says so.
class RecordingAdProvider : public AdProvider {
 public:
  // A load as it was asked for. Entries stay in their list after done is called, so the list's
  // size counts the requests made, not those still open.
  struct Request {
    std::string unitId;
    Loaded done;
  };
  void Initialize() override { ++initialised; }
  void LoadBanner(const std::string& unitId, Loaded done) override {
    banners.push_back({unitId, std::move(done)});
  }
  void LoadInterstitial(const std::string& unitId, Loaded done) override {
    interstitials.push_back({unitId, std::move(done)});
  }
  static AdCreative Creative(const std::string& headline) {
    return AdCreative{Picture(8, 8, Color{40, 90, 70, 255}), headline, "detail"};
  }
  // Answers the newest banner request only, and there must be one, since back() on an empty vector
  // is undefined.
  void LoadBannerNow(bool ok = true) {
    banners.back().done(ok ? std::optional(Creative("banner")) : std::nullopt);
  }
  void LoadInterstitialNow(bool ok = true) {
    interstitials.back().done(ok ? std::optional(Creative("interstitial")) : std::nullopt);
  }
  int initialised = 0;
  std::vector<Request> banners;
  std::vector<Request> interstitials;
};

class TestWallet : public WalletPort {
 public:
  int Coins() const override { return coins; }
  int MaxEntryFee() const override { return maxFee; }
  int TotalEarnedCoins() const override { return totalEarnedCoins; }
  void AddTotalEarnedCoins(int prize) override { totalEarnedCoins += prize; }
  // The argument is the new balance, not an addition: with 50 coins, addCoins(70) leaves 70. The
  // value is stored before coinUpdate is raised, so listeners already read the new one.
  void addCoins(int total) override {
    coins = total;
    balanceWrites.push_back(total);
    coinUpdate.Raise();
  }
  // Starts a blank record; what the last match wrote is kept only if SendMatchData has copied it
  // into sent.
  void CreateNewMatch() override {
    record = MatchRecord{};
    ++matchesCreated;
  }
  // Hands out a reference so that callers fill the record in place. SendMatchData stores a copy,
  // which later edits do not change.
  MatchRecord& CurrentMatch() override { return record; }
  void SendMatchData() override { sent.push_back(record); }
  void setMasterWins() override { ++masterWins; }
  void setMasterLose() override { ++masterLosses; }
  void RefreshCloudValues() override { ++refreshes; }
  void OpenForTransaction() override { ++transactionsOpened; }
  void OpenCHat() override { ++chatsOpened; }

  int coins = 0;
  int maxFee = 0;
  int totalEarnedCoins = 0;
  MatchRecord record;
  std::vector<MatchRecord> sent;
  std::vector<int> balanceWrites;
  int matchesCreated = 0;
  int masterWins = 0;
  int masterLosses = 0;
  int refreshes = 0;
  int transactionsOpened = 0;
  int chatsOpened = 0;
};

// Answers every write at once with the next queued result (success when none is queued).
class RecordingCloudStats : public CloudStatsPort {
 public:
  // The total is recorded before done runs, so failed writes are listed too and a callback already
  // finds its own entry.
  void UpdateTotalGamesPlayed(int total, Completion done) override {
    gamesPlayed.push_back(total);
    done(Next());
  }
  void UpdateWins(int total, Completion done) override {
    wins.push_back(total);
    done(Next());
  }
  void UpdateTotalEarnedCoins(int total, Completion done) override {
    earnedCoins.push_back(total);
    done(Next());
  }
  // alwaysError wins and leaves the queue untouched. Otherwise results are used up from the front:
  // with only Error queued, the first call gives Error and the second Successfull.
  CloudResult Next() {
    if (alwaysError)
      return CloudResult::Error;
    if (results.empty())
      return CloudResult::Successfull;
    const CloudResult r = results.front();
    results.pop_front();
    return r;
  }
  std::deque<CloudResult> results;
  bool alwaysError = false;
  std::vector<int> gamesPlayed;
  std::vector<int> wins;
  std::vector<int> earnedCoins;
};

class FakeRoomConnection : public RoomConnectionPort {
 public:
  bool IsConnected() const override { return connected; }
  int RoundTripMs() const override { return roundTrip; }
  // Connect and Disconnect only count; connected changes when the test sets it.
  void Disconnect() override { ++disconnects; }
  void Connect() override { ++connects; }
  bool connected = false;
  int roundTrip = 0;
  int disconnects = 0;
  int connects = 0;
};

class FakeOfflineMatch : public OfflineMatchPort {
 public:
  void StartGame() override { ++starts; }
  void ResetGame() override { ++resets; }
  void ResetBoardPositions() override { ++boardResets; }
  // Seats count from 1: seat 1 reads points[0] and seat 4 points[3]. Other numbers would fall
  // outside the array.
  int MatchPoints(int seat) const override { return points[static_cast<std::size_t>(seat - 1)]; }
  Color HighlightColor() const override { return Color{255, 210, 0, 255}; }
  // The sink is kept, not owned, so that a test can report a result through it.
  void SetResultSink(OfflineMatchResultSink* s) override { sink = s; }
  int starts = 0;
  int resets = 0;
  int boardResets = 0;
  std::array<int, 4> points{};
  OfflineMatchResultSink* sink = nullptr;
};

class RecordingShareSheet : public ShareSheet {
 public:
  std::string Share(const std::string& subject, const std::string& text) override {
    shared.emplace_back(subject, text);
    return "Shared";
  }
  std::vector<std::pair<std::string, std::string>> shared;
};

}  // namespace quarzel::test
