/*
 * Builds a P-256 key and a certificate signed with that same key, then returns both as PEM text.
 * The certificate is filled in first, signed once it is complete, and written out through memory
 * BIOs. Smart pointers own the OpenSSL objects, so a failed Check throws without leaking them.
 */
#include "tests/backend_payment/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace payment_test {
namespace {

// The free function is part of the type, so the deleter has no state and a null function cannot be
// passed in at run time.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

std::string Drain(BIO* bio) {
  char* data = nullptr;
  // This pointer leads into the BIO's own buffer, which has no terminator; the text is copied by
  // size while the BIO is alive.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(what);
  }
}

}  // namespace

TestCertificate MakeSelfSignedCertificate(const std::vector<std::string>& names) {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key");
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The version field counts from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Seconds relative to now: valid from a minute ago, which tolerates small clock differences,
  // until an hour ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  // Points inside the certificate, which keeps ownership, so it must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("quarzel test"), -1, -1, 0);
  // The issuer equals the subject, as a self-signed certificate needs.
  X509_set_issuer_name(cert.get(), name);

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  std::string alternatives;
  for (const auto& entry : names) {
    alternatives += (alternatives.empty() ? "" : ",") + entry;
  }
  const std::pair<int, std::string> extensions[] = {
      {NID_subject_alt_name, alternatives},
      {NID_basic_constraints, "critical,CA:TRUE"},
  };
  for (const auto& [nid, value] : extensions) {
    ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    Check(extension != nullptr, "extension");
    // The certificate takes a copy, so the extension is still freed here; -1 appends it.
    X509_add_ext(cert.get(), extension.get(), -1);
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

  TestCertificate out;
  BioPtr certBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(certBio.get(), cert.get());
  out.certificatePem = Drain(certBio.get());
  BioPtr keyBio(BIO_new(BIO_s_mem()));
  // With no cipher given, the key is written unencrypted and needs no passphrase to load.
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  out.keyPem = Drain(keyBio.get());
  return out;
}

}  // namespace payment_test
