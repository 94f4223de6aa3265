#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <functional>

#include "backend/payment/payment_answer.h"
#include "backend/payment/payment_requests.h"
#include "backend/payment/payment_settings.h"

namespace quarzel::payment {

// The most an answer may carry; the API's answers are a few hundred bytes.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{64} * 1024;

// Sends one POST with an empty body and reads the whole answer, on `io`'s thread. HTTPS checks
// the certificate chain against `tls` and the certificate's name against the host; plain HTTP
// connects only to loopback addresses. `done` runs on `io`'s thread exactly once.
void StartPaymentExchange(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                          const PaymentHost& host, const PaymentRequest& request,
                          std::chrono::milliseconds timeout,
                          std::function<void(PaymentAnswer)> done);

}  // namespace quarzel::payment
