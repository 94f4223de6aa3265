/*
 * Runs the shared I/O thread and prepares the TLS context used by connections on it. The
 * constructor sets the protocol options and starts the thread, while trust anchors wait for the
 * first Tls() or TlsError() call. They come from a process-wide cache keyed by CA file path, so
 * several contexts can share one loaded store.
 */
#include "platform/services/net/net_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>
#include <string>

namespace quarzel {

namespace {

// Trust anchors are read once per process and shared by every TLS context that names the
// same extra CA file: reading the system bundle is a noticeable part of start-up.
struct TrustStore {
  X509_STORE* store = nullptr;
  std::string error;
};

class TrustStores {
 public:
  ~TrustStores() {
    for (auto& [file, entry] : stores)
      X509_STORE_free(entry.store);
  }
  // The lock is held while loading, so a second caller waits for the result. Failed loads are
  // cached too and are not retried. The returned reference stays valid because map entries do not
  // move and none is erased.
  const TrustStore& For(const std::string& caFile) {
    const std::lock_guard lock(mutex);
    auto [it, fresh] = stores.try_emplace(caFile);
    if (fresh)
      it->second = Load(caFile);
    return it->second;
  }

 private:
  static std::string LastError() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    // Empties the rest of the OpenSSL error queue, so a later failure does not report a leftover
    // from this one.
    ERR_clear_error();
    return text;
  }
  static TrustStore Load(const std::string& caFile) {
    TrustStore t;
    t.store = X509_STORE_new();
    if (t.store == nullptr) {
      t.error = "the trust store could not be made: " + LastError();
      return t;
    }
    if (X509_STORE_set_default_paths(t.store) != 1)
      t.error = "the system's trust store could not be loaded: " + LastError();
    if (!caFile.empty() && X509_STORE_load_locations(t.store, caFile.c_str(), nullptr) != 1)
      t.error = "the CA file " + caFile + " could not be loaded: " + LastError();
    return t;
  }

  std::mutex mutex;
  std::map<std::string, TrustStore> stores;
};

TrustStores& SharedTrustStores() {
  static TrustStores stores;
  return stores;
}

}  // namespace

NetContext::NetContext(const NetContextOptions& options)
    : caFile(options.caFile),
      tls(boost::asio::ssl::context::tls_client),
      work(boost::asio::make_work_guard(io)) {
  boost::system::error_code ec;
  tls.set_options(boost::asio::ssl::context::default_workarounds |
                      boost::asio::ssl::context::no_sslv2 | boost::asio::ssl::context::no_sslv3 |
                      boost::asio::ssl::context::no_tlsv1 | boost::asio::ssl::context::no_tlsv1_1,
                  ec);
  tls.set_verify_mode(boost::asio::ssl::verify_peer, ec);
  // Started last, once the options are set. The work guard keeps run() from returning while
  // nothing is queued.
  thread = std::thread([this] { io.run(); });
}

void NetContext::LoadTrust() {
  std::call_once(trustLoaded, [this] {
    const TrustStore& trust = SharedTrustStores().For(caFile);
    tlsError = trust.error;
    // set1 takes a reference of its own, so the context and the cache each release theirs
    // independently.
    if (trust.store != nullptr)
      SSL_CTX_set1_cert_store(tls.native_handle(), trust.store);
  });
}

boost::asio::ssl::context& NetContext::Tls() {
  LoadTrust();
  return tls;
}

const std::string& NetContext::TlsError() const {
  // Loading is the one change, made once and guarded; the settings are the same after.
  const_cast<NetContext*>(this)->LoadTrust();
  return tlsError;
}

// stop() makes run() return without waiting for pending operations, and the join must precede the
// destruction of `io`. A thread cannot join itself, so this must not run on the I/O thread.
NetContext::~NetContext() {
  work.reset();
  io.stop();
  if (thread.joinable())
    thread.join();
}

}  // namespace quarzel
