/*
 * Adapts libsodium's C buffers to std::string for the authentication code. Nothing is kept between
 * calls, but Initialize must have succeeded before the others are used. Session tokens get a fast
 * SHA-256 so they can be looked up by hash, while passwords get slow, salted Argon2id and can only
 * be verified.
 */
#include "server/auth/secrets.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace quarzel::server {

void Secrets::Initialize() {
  // A repeated call returns 1, not an error, so initialising twice does no harm.
  if (sodium_init() < 0)
    throw std::runtime_error("libsodium failed to initialise");
}

std::string Secrets::RandomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, and dropping the
  // last leaves 64.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

std::string Secrets::RandomUid() {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string uid;
  // The -1 leaves out the literal's NUL, giving 62 choices; randombytes_uniform avoids the bias a
  // plain modulo would have.
  for (int i = 0; i < 28; ++i)
    uid += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return uid;
}

std::string Secrets::Sha256Hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::optional<std::string> Secrets::HashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool Secrets::VerifyPassword(const std::string& hash, const std::string& password) {
  // The salt and cost settings are read from the hash string itself, so hashes made with other
  // settings still verify.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool Secrets::ConstantTimeEquals(const std::string& a, const std::string& b) {
  // Hash first so the comparison time does not depend on the lengths either.
  const std::string ha = Sha256Hex(a);
  const std::string hb = Sha256Hex(b);
  // Both digests are 64 characters, so ha's size fits hb as well.
  return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

}  // namespace quarzel::server
