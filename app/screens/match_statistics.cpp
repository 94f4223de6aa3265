/*
 * Passes totals to the cloud port and repeats sends that fail. Each write becomes a shared job
 * that Attempt hands to the port; the answer either ends the job or posts the next attempt to the
 * engine's queue. The owner's weak pointer guards each later step, because the callbacks hold this
 * object as a raw pointer.
 */
#include "app/screens/match_statistics.h"

#include <cstdio>
#include <memory>

#include "app/app_services.h"
#include "app/preference_manager.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace quarzel {

MatchStatistics::MatchStatistics(Behaviour& owner, std::function<AppServices&()> services)
    : owner(owner), services(std::move(services)) {}

void MatchStatistics::UpdateGamesPlayed() {
  PreferenceManager::TotalGamesPlayed(PreferenceManager::TotalGamesPlayed() + 1);
  Send("games played", [](CloudStatsPort& cloud, CloudStatsPort::Completion done) {
    cloud.UpdateTotalGamesPlayed(PreferenceManager::TotalGamesPlayed(), std::move(done));
  });
}

void MatchStatistics::CountWin() {
  PreferenceManager::Wins(PreferenceManager::Wins() + 1);
}

void MatchStatistics::SendWins() {
  Send("wins", [](CloudStatsPort& cloud, CloudStatsPort::Completion done) {
    cloud.UpdateWins(PreferenceManager::Wins(), std::move(done));
  });
}

void MatchStatistics::Send(const std::string& what, Write write, std::function<void()> succeeded,
                           std::function<void()> givenUp) {
  Attempt(
      std::make_shared<Job>(Job{what, std::move(write), std::move(succeeded), std::move(givenUp)}),
      1);
}

void MatchStatistics::Attempt(const std::shared_ptr<Job>& job, int attempt) {
  CloudStatsPort* cloud = services().cloudStats;
  // Without a cloud port the job ends here and neither callback runs.
  if (cloud == nullptr)
    return;
  // Empty unless a shared pointer already holds the owner, so a send from a constructor would have
  // its answer dropped.
  std::weak_ptr<Behaviour> alive = owner.weak_from_this();
  MatchStatistics* self = this;
  job->write(*cloud, [alive, self, job, attempt](CloudResult result) {
    // This object lives exactly as long as its owner.
    if (!alive.lock())
      return;
    if (result == CloudResult::Successfull) {
      if (job->succeeded)
        job->succeeded();
      return;
    }
    // A failed attempt 4 still posts attempt 5; a failed attempt 5 stops, which makes five sends
    // and four repeats.
    if (attempt >= kMaxAttempts) {
      ++self->sendsGivenUp;
      std::fprintf(stderr, "quarzel: the %s total was not saved to the cloud after %d tries\n",
                   job->what.c_str(), attempt);
      if (job->givenUp)
        job->givenUp();
      return;
    }
    // Sent again from the frame loop, so an answer that comes at once cannot recurse.
    self->owner.GetEngine().Queue().Post([alive, self, job, attempt] {
      // The owner may have gone between the post and this run.
      if (alive.lock())
        self->Attempt(job, attempt + 1);
    });
  });
}

}  // namespace quarzel
