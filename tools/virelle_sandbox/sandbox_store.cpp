/*
 * Keeps accounts, merchant funds and a transaction log in memory and mirrors them to one JSON
 * file. Load builds a complete new state and installs it only if every entry passes; Update edits
 * a copy, has Save write it, and installs it only after the file was replaced, so a reported error
 * leaves memory as it was. The store takes no lock, so callers must serialise access. The helpers
 * at the end check e-mails and passwords, hash passwords with libsodium and format the time.
 */
#include "tools/virelle_sandbox/sandbox_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/virelle_sandbox/money.h"

namespace virelle {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxEmailBytes = 254;
constexpr std::size_t kMaxPasswordBytes = 128;

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// A write may take only part of the text or be interrupted by a signal, so it continues from the
// bytes already done.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Fractions such as 12.5 are refused, as are negative amounts. An unsigned number too large for
// int64 turns negative in the conversion and is refused by the same test.
std::optional<std::int64_t> CentsMember(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) {
    return std::nullopt;
  }
  const auto value = it->get<std::int64_t>();
  if (value < 0 || value > kMaxCents * 1000) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> TextMember(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

// Compares bytes exactly, so pass an address that went through NormaliseEmail. The pointer leads
// into the vector and is invalid once accounts are added or the data is replaced.
SandboxAccount* SandboxData::Find(std::string_view email) {
  for (auto& account : accounts) {
    if (account.email == email) {
      return &account;
    }
  }
  return nullptr;
}

// The cast only shares the search loop, which changes nothing, and the result is const again.
const SandboxAccount* SandboxData::Find(std::string_view email) const {
  return const_cast<SandboxData*>(this)->Find(email);
}

SandboxStore::SandboxStore(std::string path) : path(std::move(path)) {}

std::string SandboxStore::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    data = SandboxData{};
    return "";
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ErrnoText("cannot open " + path);
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const json root = json::parse(text, nullptr, false);
  const std::string bad = path + " is not a sandbox data file";
  if (root.is_discarded() || !root.is_object()) {
    return bad + " (not a JSON object)";
  }
  SandboxData loaded;
  const auto funds = CentsMember(root, "merchantFundsCents");
  if (!funds) {
    return bad + " (merchantFundsCents)";
  }
  loaded.merchantFundsCents = *funds;
  const auto accounts = root.find("accounts");
  if (accounts == root.end() || !accounts->is_array()) {
    return bad + " (accounts)";
  }
  for (const auto& entry : *accounts) {
    if (!entry.is_object()) {
      return bad + " (an account is not an object)";
    }
    auto email = TextMember(entry, "email");
    auto hash = TextMember(entry, "passwordHash");
    auto balance = CentsMember(entry, "balanceCents");
    if (!email || !hash || !balance || !ValidateEmail(*email).empty() ||
        loaded.Find(NormaliseEmail(*email)) != nullptr) {
      return bad + " (an account is incomplete or repeated)";
    }
    loaded.accounts.push_back({NormaliseEmail(*email), *hash, *balance});
  }
  // The log may be absent, which gives an empty one, but if present it must be an array of
  // complete entries.
  if (const auto log = root.find("transactions"); log != root.end()) {
    if (!log->is_array()) {
      return bad + " (transactions)";
    }
    for (const auto& entry : *log) {
      auto kind = entry.is_object() ? TextMember(entry, "kind") : std::nullopt;
      auto email = entry.is_object() ? TextMember(entry, "email") : std::nullopt;
      auto amount = entry.is_object() ? CentsMember(entry, "amountCents") : std::nullopt;
      if (!kind || !email || !amount) {
        return bad + " (a transaction is incomplete)";
      }
      loaded.transactions.push_back({*kind, *email, *amount,
                                     TextMember(entry, "orderId").value_or(""),
                                     TextMember(entry, "time").value_or("")});
    }
  }
  data = std::move(loaded);
  return "";
}

// An abandoned change and a saved one both return an empty string, so a caller that must tell them
// apart has to record the outcome inside `change`.
std::string SandboxStore::Update(const std::function<bool(SandboxData&)>& change) {
  SandboxData next = data;
  if (!change(next)) {
    return "";
  }
  // Entries are appended, so the oldest stand first: with 1003 of them, the first 3 go.
  if (next.transactions.size() > kMaxTransactions) {
    next.transactions.erase(
        next.transactions.begin(),
        next.transactions.end() - static_cast<std::ptrdiff_t>(kMaxTransactions));
  }
  if (auto problem = Save(next); !problem.empty()) {
    return problem;
  }
  data = std::move(next);
  return "";
}

std::string SandboxStore::Save(const SandboxData& next) const {
  json root = json::object();
  root["merchantFundsCents"] = next.merchantFundsCents;
  json accounts = json::array();
  for (const auto& account : next.accounts) {
    accounts.push_back({{"email", account.email},
                        {"passwordHash", account.passwordHash},
                        {"balanceCents", account.balanceCents}});
  }
  root["accounts"] = std::move(accounts);
  json log = json::array();
  for (const auto& entry : next.transactions) {
    log.push_back({{"kind", entry.kind},
                   {"email", entry.email},
                   {"amountCents", entry.amountCents},
                   {"orderId", entry.orderId},
                   {"time", entry.time}});
  }
  root["transactions"] = std::move(log);
  const std::string text = root.dump(2) + "\n";

  // The temporary file sits beside the real one because rename is atomic only within one file
  // system.
  const std::string temporary = path + ".tmp";
  // Owner-only: the file holds password hashes.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return ErrnoText("cannot write " + temporary);
  }
  // The content must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // The close and unlink below may change errno, so it is kept for the message.
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    errno = writeErrno;
    std::string problem = ErrnoText("cannot write " + temporary);
    ::unlink(temporary.c_str());
    return problem;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string problem = ErrnoText("cannot replace " + path);
    ::unlink(temporary.c_str());
    return problem;
  }
  // Make the rename itself durable.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) {
    folder = ".";
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure here is not reported: the new file is already in place, and an error would make Update
  // keep the old state in memory while the disk holds the new one.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

// Lower-cases ASCII letters only, whatever the locale; bytes of UTF-8 characters stay as they are.
std::string NormaliseEmail(std::string_view email) {
  std::string out(email);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::string ValidateEmail(std::string_view email) {
  if (email.empty() || email.size() > kMaxEmailBytes) {
    return "The email must be 1 to 254 characters";
  }
  for (char c : email) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as blanks.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      return "The email may not hold blanks or control characters";
    }
  }
  const auto at = email.find('@');
  // Exactly one @ with something on both sides: a@b passes, while @b, a@ and a@b@c do not.
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string_view::npos) {
    return "The email must have the form name@domain";
  }
  return "";
}

std::string ValidatePassword(std::string_view password) {
  if (password.empty() || password.size() > kMaxPasswordBytes) {
    return "The password must be 1 to 128 bytes";
  }
  return "";
}

// The local static runs sodium_init once even when several threads arrive together. The library
// returns 1 if it was already initialised, which counts as success.
bool InitialiseSodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// libsodium picks a random salt and stores it with the cost settings in the string, so hashing one
// password twice gives different results. Compare through VerifyPassword, never by string
// equality.
std::string HashPassword(std::string_view password) {
  if (!InitialiseSodium()) {
    return "";
  }
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return "";
  }
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  return InitialiseSodium() &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace virelle
