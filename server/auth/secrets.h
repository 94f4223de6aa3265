#pragma once

#include <optional>
#include <string>

namespace quarzel::server {

// Random tokens, one-way hashes and password hashing, all through libsodium.
class Secrets {
 public:
  // Throws std::runtime_error when libsodium cannot start.
  static void Initialize();
  // `bytes` random bytes as lower-case hex.
  static std::string RandomHex(std::size_t bytes);
  // A player id: 28 random letters and digits.
  static std::string RandomUid();
  // SHA-256 of the text as hex; used for session tokens, which are high-entropy already.
  static std::string Sha256Hex(const std::string& text);
  // Argon2id in libsodium's self-describing string form; nullopt when out of memory.
  static std::optional<std::string> HashPassword(const std::string& password);
  static bool VerifyPassword(const std::string& hash, const std::string& password);
  // Compares without leaking where the texts differ.
  static bool ConstantTimeEquals(const std::string& a, const std::string& b);
};

}  // namespace quarzel::server
