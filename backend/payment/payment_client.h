#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backend/payment/payment_answer.h"
#include "backend/payment/payment_requests.h"
#include "backend/payment/payment_results.h"
#include "backend/payment/payment_settings.h"

namespace quarzel::payment {

// The game's client of the payment API. Network I/O runs on the client's own thread; every
// completion is handed to `post`, which the game points at its main-thread queue, so callbacks
// run where the caller lives. Destroying the client stops its thread; completions not yet
// handed to `post` are dropped.
class PaymentClient {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // Receives the client's diagnostic lines, on the client's thread. The lines never hold a
  // credential, a token or a password.
  using LogSink = std::function<void(std::string_view)>;

  PaymentClient(PaymentSettings settings, Post post, LogSink log = {});
  ~PaymentClient();
  PaymentClient(const PaymentClient&) = delete;
  PaymentClient& operator=(const PaymentClient&) = delete;

  // Empty when the settings are usable; otherwise every request fails at once with this text.
  const std::string& ConfigurationError() const;

  // Sign in, then pay `dollars` with the token (restarting on an escaped token, bounded).
  void Purchase(std::string email, std::string password, int dollars,
                std::function<void(PurchaseResult)> done);
  // Pay `coins` out to the Virelle account; Paid only when the answer confirms it.
  void Payout(std::string email, std::string password, int coins,
              std::function<void(PayoutResult)> done);

  // The single requests, for callers that drive the steps themselves.
  void SignIn(std::string email, std::string password, std::function<void(PaymentAnswer)> done);
  void Pay(int dollars, std::string token, std::function<void(PaymentAnswer)> done);
  void Withdraw(std::string email, std::string password, int coins,
                std::function<void(PaymentAnswer)> done);

 private:
  struct Worker;
  std::unique_ptr<Worker> worker;
};

}  // namespace quarzel::payment
