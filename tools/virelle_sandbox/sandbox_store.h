#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virelle {

struct SandboxAccount {
  std::string email;         // lower-cased
  std::string passwordHash;  // libsodium Argon2id string
  std::int64_t balanceCents = 0;
};

struct SandboxTransaction {
  std::string kind;  // "pay" or "withdraw"
  std::string email;
  std::int64_t amountCents = 0;
  std::string orderId;
  std::string time;  // UTC, ISO 8601
};

struct SandboxData {
  // What the game maker's merchant account holds: pay adds to it, withdraw takes from it.
  std::int64_t merchantFundsCents = 0;
  std::vector<SandboxAccount> accounts;
  std::vector<SandboxTransaction> transactions;

  SandboxAccount* Find(std::string_view email);
  const SandboxAccount* Find(std::string_view email) const;
};

// The sandbox's state in one JSON file. Every change is written to a temporary file, flushed
// to disk and renamed over the old one, so a crash leaves either the old or the new state.
class SandboxStore {
 public:
  // The transaction log keeps this many recent entries.
  static constexpr std::size_t kMaxTransactions = 1000;

  explicit SandboxStore(std::string path);

  // A missing file is an empty store; an unreadable or malformed one is an error (and is
  // never overwritten). Empty on success, else the reason.
  std::string Load();

  const SandboxData& Data() const { return data; }

  // Applies `change` to a copy and saves it; the change is kept only when the save worked.
  // `change` returns false to abandon without saving. Empty on success, else the reason.
  std::string Update(const std::function<bool(SandboxData&)>& change);

  const std::string& Path() const { return path; }

 private:
  std::string Save(const SandboxData& next) const;

  std::string path;
  SandboxData data;
};

std::string NormaliseEmail(std::string_view email);
// Empty when `email` is acceptable, else the reason.
std::string ValidateEmail(std::string_view email);
std::string ValidatePassword(std::string_view password);

// Once per process before any libsodium call; false when libsodium cannot start.
bool InitialiseSodium();

// Argon2id via libsodium; empty on failure (out of memory).
std::string HashPassword(std::string_view password);
bool VerifyPassword(const std::string& hash, std::string_view password);

std::string UtcNow();

}  // namespace virelle
