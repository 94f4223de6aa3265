// virelle-sandbox: a local stand-in of the Virelle payment platform's web API.
#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "tools/virelle_sandbox/data_file_lock.h"
#include "tools/virelle_sandbox/money.h"
#include "tools/virelle_sandbox/sandbox_api.h"
#include "tools/virelle_sandbox/sandbox_credentials.h"
#include "tools/virelle_sandbox/sandbox_server.h"
#include "tools/virelle_sandbox/sandbox_store.h"

namespace {

using namespace virelle;

constexpr const char* kCredentialHelp = R"(
API credentials (required to serve; 64 letters and digits each):
  The sandbox accepts a request only when its X-Authorization and X-Authorization-Secret
  headers carry these two values. Set them with
    VIRELLE_API_KEY=... VIRELLE_API_SECRET=...    environment (preferred)
    --credentials-file FILE                       or VIRELLE_CREDENTIALS_FILE: an owner-only
                                                  JSON file {"apiKey": "...", "apiSecret": "..."}
    --api-key KEY --api-secret SECRET             visible to other local users in ps
  There are no built-in values. The game reads the same variables and the same file.

Accounts (run while no sandbox serves the same --data file):
  virelle-sandbox account add EMAIL PASSWORD BALANCE   balance in dollars, e.g. 12.50
  virelle-sandbox account list
  virelle-sandbox merchant set-funds AMOUNT            dollars available for payouts
  virelle-sandbox merchant show
)";

struct Options {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 8470;
  std::string data = "virelle-sandbox.json";
  std::string apiKey;
  std::string apiSecret;
  std::string credentialsFile;
  ServerLimits limits;
  // Seconds, as the command line gives them; copied into `limits` before serving.
  unsigned idleSeconds = static_cast<unsigned>(ServerLimits{}.idleTime.count());
  unsigned requestSeconds = static_cast<unsigned>(ServerLimits{}.requestTime.count());
};

void Log(std::string_view line) {
  // A string_view need not end in a null byte, so its length is passed as the precision, which
  // printf reads as an int.
  std::fprintf(stderr, "virelle-sandbox: %.*s\n", static_cast<int>(line.size()), line.data());
}

int Fail(const std::string& message) {
  Log(message);
  return 1;
}

// Opens the store for an admin change, holding the data file's lock.
int WithStore(const Options& options, const std::function<int(SandboxStore&)>& work) {
  // The lock comes before the load: data read earlier could be stale, and saving it would undo
  // another process's change. Declared first, the lock is also released last, after the store is
  // gone.
  DataFileLock lock(options.data);
  if (!lock.Held()) {
    return Fail(lock.Error());
  }
  SandboxStore store(options.data);
  if (auto problem = store.Load(); !problem.empty()) {
    return Fail(problem);
  }
  return work(store);
}

int AddAccount(const Options& options, const std::string& email, const std::string& password,
               const std::string& balanceText) {
  // The arguments are checked before the lock is taken, so a malformed one is reported even while
  // a sandbox is serving.
  if (auto problem = ValidateEmail(email); !problem.empty()) {
    return Fail(problem);
  }
  if (auto problem = ValidatePassword(password); !problem.empty()) {
    return Fail(problem);
  }
  const auto balance = ParseDollars(balanceText);
  if (!balance) {
    return Fail("BALANCE must be dollars with at most two decimals, e.g. 12.50");
  }
  return WithStore(options, [&](SandboxStore& store) {
    // The lookup and the new record use the same normalised email, so spellings that normalise
    // alike count as one account.
    const std::string normalised = NormaliseEmail(email);
    if (store.Data().Find(normalised) != nullptr) {
      return Fail("an account for " + normalised + " already exists");
    }
    // Hashing comes before the update, so a failure, reported as an empty string, leaves the
    // accounts as they were.
    const std::string hash = HashPassword(password);
    if (hash.empty()) {
      return Fail("could not hash the password");
    }
    const auto problem = store.Update([&](SandboxData& data) {
      data.accounts.push_back({normalised, hash, *balance});
      return true;
    });
    if (!problem.empty()) {
      return Fail(problem);
    }
    std::cout << "added " << normalised << " with $" << FormatDollars(*balance) << "\n";
    return 0;
  });
}

// Reading takes the lock too, so this is refused while a sandbox serves the same data file.
// Balances print in their shortest form: 1250 cents appear as 12.5.
int ListAccounts(const Options& options) {
  return WithStore(options, [](SandboxStore& store) {
    for (const auto& account : store.Data().accounts) {
      std::cout << account.email << "\t" << FormatDollars(account.balanceCents) << "\n";
    }
    return 0;
  });
}

int SetMerchantFunds(const Options& options, const std::string& amountText) {
  const auto amount = ParseDollars(amountText);
  if (!amount) {
    return Fail("AMOUNT must be dollars with at most two decimals, e.g. 100");
  }
  return WithStore(options, [&](SandboxStore& store) {
    // The amount replaces the old funds instead of adding to them: setting 100 twice leaves 10000
    // cents.
    const auto problem = store.Update([&](SandboxData& data) {
      data.merchantFundsCents = *amount;
      return true;
    });
    if (!problem.empty()) {
      return Fail(problem);
    }
    std::cout << "merchant funds: $" << FormatDollars(*amount) << "\n";
    return 0;
  });
}

int ShowMerchant(const Options& options) {
  return WithStore(options, [](SandboxStore& store) {
    std::cout << "merchant funds: $" << FormatDollars(store.Data().merchantFundsCents) << "\n";
    return 0;
  });
}

int Serve(Options options) {
  if (options.apiKey.empty() && options.apiSecret.empty() && !options.credentialsFile.empty()) {
    auto loaded = ReadSandboxCredentialsFile(options.credentialsFile);
    if (!loaded.credentials) {
      return Fail(loaded.error);
    }
    options.apiKey = loaded.credentials->apiKey;
    options.apiSecret = loaded.credentials->apiSecret;
  }
  if (options.apiKey.empty() || options.apiSecret.empty()) {
    return Fail(
        "no API credentials: set VIRELLE_API_KEY and VIRELLE_API_SECRET (or --api-key and "
        "--api-secret, or --credentials-file); see --help");
  }
  for (const auto& problem : {ValidateSandboxCredential("the API key", options.apiKey),
                              ValidateSandboxCredential("the API secret", options.apiSecret)}) {
    if (!problem.empty()) {
      return Fail(problem);
    }
  }
  DataFileLock lock(options.data);
  if (!lock.Held()) {
    return Fail(lock.Error());
  }
  SandboxStore store(options.data);
  if (auto problem = store.Load(); !problem.empty()) {
    return Fail(problem);
  }
  SandboxApi api(store, {options.apiKey, options.apiSecret});
  boost::asio::io_context io;
  options.limits.idleTime = std::chrono::seconds(options.idleSeconds);
  options.limits.requestTime = std::chrono::seconds(options.requestSeconds);
  SandboxServer server(io, api, Log, options.limits);
  if (auto problem = server.Listen(options.bind, options.port); !problem.empty()) {
    return Fail(problem);
  }
  boost::system::error_code ec;
  if (!boost::asio::ip::make_address(options.bind, ec).is_loopback()) {
    Log("warning: listening beyond loopback over plain HTTP; passwords travel unencrypted");
  }
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) {
    server.Stop();
    io.stop();
  });
  // Tests and scripts read the chosen port from this line.
  std::cout << "virelle-sandbox listening on http://" << options.bind << ":" << server.Port()
            << std::endl;
  Log(std::to_string(store.Data().accounts.size()) + " accounts in " + options.data);
  try {
    io.run();
  } catch (const std::exception& error) {
    return Fail(std::string("stopped by an unexpected error: ") + error.what());
  }
  Log("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitialiseSodium()) {
    std::fprintf(stderr, "virelle-sandbox: libsodium failed to start\n");
    return 1;
  }
  Options options;
  CLI::App app{"virelle-sandbox: a local stand-in of the Virelle payment platform's web API"};
  app.footer(kCredentialHelp);
  app.add_option("--bind", options.bind, "address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "port to listen on (0 picks a free one)")
      ->capture_default_str();
  app.add_option("--data", options.data, "the accounts JSON file (created when missing)")
      ->capture_default_str();
  app.add_option("--api-key", options.apiKey, "API key (prefer VIRELLE_API_KEY)")
      ->envname("VIRELLE_API_KEY");
  app.add_option("--api-secret", options.apiSecret, "API secret (prefer VIRELLE_API_SECRET)")
      ->envname("VIRELLE_API_SECRET");
  app.add_option("--credentials-file", options.credentialsFile,
                 "owner-only JSON file {\"apiKey\": ..., \"apiSecret\": ...}, used when "
                 "neither value is set otherwise")
      ->envname("VIRELLE_CREDENTIALS_FILE");
  app.add_option("--max-connections", options.limits.maxConnections,
                 "connections open at once; a new one over the cap is answered 503")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--max-connections-per-address", options.limits.maxConnectionsPerAddress,
                 "connections open at once from one client address")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--idle-seconds", options.idleSeconds,
                 "how long an open connection may wait for a request to begin")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  app.add_option("--request-seconds", options.requestSeconds,
                 "how long a begun request may take to arrive whole (headers and body)")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str();
  app.fallthrough();

  auto* account = app.add_subcommand("account", "manage accounts in the data file");
  account->require_subcommand(1);
  std::string email;
  std::string password;
  std::string amount;
  auto* add = account->add_subcommand("add", "add an account: EMAIL PASSWORD BALANCE");
  add->add_option("EMAIL", email)->required();
  add->add_option("PASSWORD", password)->required();
  add->add_option("BALANCE", amount, "dollars, e.g. 12.50")->required();
  auto* list = account->add_subcommand("list", "list the accounts and their balances");

  auto* merchant = app.add_subcommand("merchant", "the merchant's payout funds");
  merchant->require_subcommand(1);
  auto* setFunds = merchant->add_subcommand("set-funds", "set the funds available for payouts");
  setFunds->add_option("AMOUNT", amount, "dollars")->required();
  auto* show = merchant->add_subcommand("show", "show the funds available for payouts");

  CLI11_PARSE(app, argc, argv);

  if (add->parsed()) {
    return AddAccount(options, email, password, amount);
  }
  if (list->parsed()) {
    return ListAccounts(options);
  }
  if (setFunds->parsed()) {
    return SetMerchantFunds(options, amount);
  }
  if (show->parsed()) {
    return ShowMerchant(options);
  }
  return Serve(options);
}
