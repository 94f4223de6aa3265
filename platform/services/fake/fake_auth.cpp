/*
 * Decides each request's outcome and switches the signed-in uid at once, then hands only the
 * callback to the control. While a completion is held, CurrentUserId already gives the new
 * account.
 */
#include "platform/services/fake/fake_auth.h"

#include <utility>

namespace quarzel {

void FakeAuth::SignIn(const std::string& email, const std::string& password, Done done) {
  const bool fail = control.Record({"auth", "SignIn", email, ""});
  CloudOutcome outcome;
  // Reading the flag clears it, so one CancelNext cancels one sign-in or sign-up, ahead of an
  // injected failure.
  if (std::exchange(cancelNext, false)) {
    outcome = {CloudStatus::Cancelled, "cancelled", {}};
  } else if (fail) {
    outcome = CloudOutcome::Fault("injected failure");
  } else {
    const auto it = accounts.find(email);
    // A refused sign-in leaves the previous uid signed in.
    if (it == accounts.end() || it->second.password != password)
      outcome = CloudOutcome::Fault("InvalidCredentials");
    else
      uid = it->second.uid;
  }
  control.Complete([done = std::move(done), outcome] { done(outcome); });
}

void FakeAuth::SignUp(const std::string& email, const std::string& password, Done done) {
  const bool fail = control.Record({"auth", "SignUp", email, ""});
  CloudOutcome outcome;
  if (std::exchange(cancelNext, false)) {
    outcome = {CloudStatus::Cancelled, "cancelled", {}};
  } else if (fail) {
    outcome = CloudOutcome::Fault("injected failure");
  } else if (accounts.count(email) != 0) {
    outcome = CloudOutcome::Fault("EmailExists");
  } else {
    // Refused sign-ups never reach the counter, so uids have no gaps.
    Account account{password, "uid" + std::to_string(++nextUid)};
    // Copied before the move below empties the account.
    uid = account.uid;
    accounts.emplace(email, std::move(account));
  }
  control.Complete([done = std::move(done), outcome] { done(outcome); });
}

}  // namespace quarzel
