/*
 * Runs payment requests on one worker thread that owns an io_context, and hands the results to the
 * caller's `post`. A public request method moves its arguments into a task for that context; the
 * task builds a request, Send starts the exchange or answers at once with the configuration error,
 * and Deliver passes the outcome on. A purchase chains several requests, with PurchaseFlow
 * choosing the next step from each answer. The settings and configError are written before the
 * thread starts and only read afterwards, so they need no lock.
 */
#include "backend/payment/payment_client.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdio>
#include <thread>

#include "backend/payment/payment_exchange.h"
#include "backend/payment/purchase_flow.h"

namespace quarzel::payment {

namespace asio = boost::asio;

// Holds what the worker thread uses, behind a pointer so that the header needs no Asio. Queued
// tasks and callbacks keep a plain pointer to this object; it stays valid while they run because
// the destructor joins the thread before the members are destroyed.
struct PaymentClient::Worker {
  PaymentSettings settings;
  Post post;
  LogSink log;
  std::string configError;
  // Before `io`: exchanges still queued when `io` goes away hold TLS streams made from it.
  asio::ssl::context tls{asio::ssl::context::tls_client};
  asio::io_context io;
  // Keeps run() from returning while no request is pending; without it the thread could end before
  // the first request is posted.
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  std::thread thread;

  Worker(PaymentSettings s, Post p, LogSink l)
      : settings(std::move(s)), post(std::move(p)), log(std::move(l)) {
    if (!log) {
      log = [](std::string_view line) {
        // A string_view need not end in a null character, so the length is passed to the format
        // explicitly.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      };
    }
    // Must come before the thread starts: from then on configError and the settings are read from
    // two threads without a lock.
    Configure();
    thread = std::thread([this] {
      // A handler that throws (out of memory, a TLS library failure) must not end the
      // process; the run loop carries on with the other requests.
      for (;;) {
        // After an exception run() may be called again without a restart, and the handlers still
        // queued are kept. It returns normally only once the destructor has released the guard or
        // stopped the context.
        try {
          io.run();
          return;
        } catch (const std::exception& error) {
          Log(std::string("unexpected error: ") + error.what());
        }
      }
    });
  }

  ~Worker() {
    // stop() makes run() return without waiting for open exchanges, and their callbacks are later
    // destroyed uncalled together with `io`. Destroy the client from another thread than the
    // worker, because a thread cannot join itself.
    guard.reset();
    io.stop();
    if (thread.joinable()) {
      thread.join();
    }
  }

  // Records the first problem found and stops there, so bad settings do not make construction
  // fail; Send reports the text for each request instead.
  void Configure() {
    // The requests carry credentials in their headers, and some a password in the query, so plain
    // http is refused early here. The exchange checks again, on the addresses the name resolves
    // to.
    if (!settings.host.secure && !IsLoopbackHost(settings.host.host)) {
      configError = "plain http is allowed only for a loopback payment API host";
      return;
    }
    if (settings.host.host.empty()) {
      configError = "no payment API host is set";
      return;
    }
    for (const auto& problem : {ValidateCredential("API key", settings.credentials.apiKey),
                                ValidateCredential("API secret", settings.credentials.apiSecret)}) {
      if (!problem.empty()) {
        configError = problem;
        return;
      }
    }
    boost::system::error_code ec;
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1,
                    ec);
    tls.set_default_verify_paths(ec);
    if (ec) {
      configError = "could not load the system's certificate store: " + ec.message();
      return;
    }
    // The file's certificates are added to the system's store; they do not replace it.
    if (!settings.caFile.empty()) {
      tls.load_verify_file(settings.caFile, ec);
      if (ec) {
        configError =
            "could not load the certificate file " + settings.caFile + ": " + ec.message();
        return;
      }
    }
  }

  void Log(const std::string& line) { log("virelle: " + line); }

  // Runs on the worker thread.
  void Send(const PaymentRequest& request, std::function<void(PaymentAnswer)> done) {
    // Built from loggedTarget because the real target can hold a password in its query.
    const std::string what = "POST " + settings.host.ToText() + request.loggedTarget;
    if (!configError.empty()) {
      Log(what + " not sent: " + configError);
      PaymentAnswer answer;
      answer.transportError = configError;
      // Here `done` runs before Send returns, while after a started exchange it usually runs
      // later, so callers must not rely on either order.
      done(std::move(answer));
      return;
    }
    StartPaymentExchange(io, tls, settings.host, request, settings.requestTimeout,
                         [this, what, done = std::move(done)](PaymentAnswer answer) {
                           if (answer.transportOk) {
                             Log(what + " -> " + std::to_string(answer.status) + ", " +
                                 std::to_string(answer.body.size()) + " bytes");
                           } else {
                             Log(what + " failed: " + answer.transportError);
                           }
                           done(std::move(answer));
                         });
  }

  // An empty `done` is allowed and drops the result. Otherwise `post` itself is called on the
  // worker thread, and `done` runs wherever `post` runs the task it is given.
  template <typename Result>
  void Deliver(std::function<void(Result)> done, Result result) {
    if (done) {
      // The lambda is stored in a std::function, so everything it captures, the result included,
      // must be copyable.
      post([done = std::move(done), result = std::move(result)]() mutable {
        done(std::move(result));
      });
    }
  }

  // The state of one purchase, kept alive by the callback of its pending request. The email and
  // password stay here after the first sign-in because a restart signs in again. Each purchase has
  // its own flow, so several can be under way on the worker thread without mixing.
  struct Purchase {
    PurchaseFlow flow;
    std::string email;
    std::string password;
    int dollars = 0;
    std::function<void(PurchaseResult)> done;
  };

  // Carries out one step and feeds the answer to the flow, which returns the next step for another
  // call, for example SignIn, Pay, Finish. When Send answers at once, that next call is nested
  // inside this one.
  void RunPurchase(const std::shared_ptr<Purchase>& state, const PurchaseFlow::Step& step) {
    switch (step.kind) {
      case PurchaseFlow::StepKind::SignIn:
        if (state->flow.Restarts() > 0) {
          Log("the sign-in token held an escaped character; signing in again (" +
              std::to_string(state->flow.Restarts()) + " of " +
              std::to_string(PurchaseFlow::kMaxTokenRestarts) + ")");
        }
        Send(BuildSignInRequest(state->email, state->password, settings.credentials),
             [this, state](const PaymentAnswer& answer) {
               RunPurchase(state, state->flow.OnSignInAnswer(answer));
             });
        return;
      case PurchaseFlow::StepKind::Pay:
        Send(BuildPayRequest(state->dollars, step.token, settings.credentials),
             [this, state](const PaymentAnswer& answer) {
               RunPurchase(state, state->flow.OnPayAnswer(answer));
             });
        return;
      case PurchaseFlow::StepKind::Finish:
        Log("purchase of $" + std::to_string(state->dollars) + ": " +
            std::string(ToName(step.result)));
        // Moving `done` out is fine because Finish sends nothing more, so no later step needs it.
        Deliver(std::move(state->done), step.result);
        return;
    }
  }
};

PaymentClient::PaymentClient(PaymentSettings settings, Post post, LogSink log)
    : worker(std::make_unique<Worker>(std::move(settings), std::move(post), std::move(log))) {}

PaymentClient::~PaymentClient() = default;

// The reference is valid only as long as the client lives.
const std::string& PaymentClient::ConfigurationError() const {
  return worker->configError;
}

void PaymentClient::Purchase(std::string email, std::string password, int dollars,
                             std::function<void(PurchaseResult)> done) {
  auto state = std::make_shared<Worker::Purchase>();
  state->email = std::move(email);
  state->password = std::move(password);
  state->dollars = dollars;
  state->done = std::move(done);
  // The flow starts inside the task, so its steps all run on the worker thread and it needs no
  // lock.
  asio::post(worker->io, [w = worker.get(), state] { w->RunPurchase(state, state->flow.Start()); });
}

void PaymentClient::Payout(std::string email, std::string password, int coins,
                           std::function<void(PayoutResult)> done) {
  // The closure is mutable so that `done` can be moved onward; in a const closure std::move would
  // only make a copy.
  asio::post(worker->io, [w = worker.get(), email = std::move(email),
                          password = std::move(password), coins, done = std::move(done)]() mutable {
    w->Send(
        BuildWithdrawRequest(email, password, coins, w->settings.credentials),
        [w, coins, done = std::move(done)](const PaymentAnswer& answer) mutable {
          // Failed transports come through here as well, so the caller gets a result for them too.
          const PayoutResult result = PayoutResultOf(answer);
          w->Log("payout of " + std::to_string(coins) + " coins: " + std::string(ToName(result)));
          w->Deliver(std::move(done), result);
        });
  });
}

// Delivers the raw answer, whatever its status; ExtractToken can then take the token from its
// body.
void PaymentClient::SignIn(std::string email, std::string password,
                           std::function<void(PaymentAnswer)> done) {
  asio::post(worker->io, [w = worker.get(), email = std::move(email),
                          password = std::move(password), done = std::move(done)]() mutable {
    w->Send(BuildSignInRequest(email, password, w->settings.credentials),
            [w, done = std::move(done)](PaymentAnswer answer) mutable {
              w->Deliver(std::move(done), std::move(answer));
            });
  });
}

void PaymentClient::Pay(int dollars, std::string token, std::function<void(PaymentAnswer)> done) {
  asio::post(worker->io, [w = worker.get(), dollars, token = std::move(token),
                          done = std::move(done)]() mutable {
    // The token becomes a header value, where a blank or a line break could change the request. A
    // backslash passes this check, so a caller that must detect escapes uses TokenHasEscape first.
    if (!IsSendableToken(token)) {
      PaymentAnswer answer;
      answer.transportError = "the token is not sendable";
      w->Log("POST " + std::string(kPayPath) + " not sent: the token is not sendable");
      w->Deliver(std::move(done), std::move(answer));
      return;
    }
    w->Send(BuildPayRequest(dollars, token, w->settings.credentials),
            [w, done = std::move(done)](PaymentAnswer answer) mutable {
              w->Deliver(std::move(done), std::move(answer));
            });
  });
}

// Sends the same request as Payout but delivers the raw answer, leaving it to the caller to decide
// whether the payout was confirmed.
void PaymentClient::Withdraw(std::string email, std::string password, int coins,
                             std::function<void(PaymentAnswer)> done) {
  asio::post(worker->io, [w = worker.get(), email = std::move(email),
                          password = std::move(password), coins, done = std::move(done)]() mutable {
    w->Send(BuildWithdrawRequest(email, password, coins, w->settings.credentials),
            [w, done = std::move(done)](PaymentAnswer answer) mutable {
              w->Deliver(std::move(done), std::move(answer));
            });
  });
}

}  // namespace quarzel::payment
