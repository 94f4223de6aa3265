/*
 * Runs the HTTP client against a real TLS server on loopback to check that it verifies both the
 * certificate chain and the host name. Each test run makes its own certificate authority and
 * writes it to a temporary folder. Every fetch then issues a new server certificate from that
 * authority, starts a one-shot peer with it and sends one request. The response comes back through
 * a main-thread queue, which the test must drain itself.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/engine/main_thread_queue.h"
#include "platform/services/net/http_client.h"

namespace quarzel {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
namespace fs = std::filesystem;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr NewKey() {
  // The deleter is a function pointer type, so it must be passed along with each key or
  // certificate; a default-constructed pointer of this kind does not compile.
  return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// Must return void because ASSERT_NE leaves the function with a plain return. A failed assertion
// ends only this helper, and the caller carries on.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names issuer and subject so that extension values which refer to either
  // certificate can be worked out.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  // The certificate takes its own copy, placed last because of the -1, so the extension made above
  // still has to be freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `name`, signed by `issuer` (self-signed when null).
CertPtr NewCert(EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                long serial) {
  CertPtr cert(X509_new(), X509_free);
  // The version field counts from zero, so 2 means X.509 v3, the version that permits extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago to an hour ahead, which leaves room for small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // A self-signed certificate is its own issuer, so its subject name must be filled in before it
  // is copied to the issuer field below.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (ca) {
    // Chain checking accepts a certificate as an issuer only if it is marked as a CA and its key
    // usage allows signing certificates.
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // The host name goes into the subject alternative name, for example "DNS:localhost", which is
    // where TLS clients look for it.
    AddExtension(cert.get(), signer, NID_subject_alt_name, ("DNS:" + name).c_str());
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

std::string Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The data pointer refers to memory owned by the BIO, so the text is copied before the BIO is
  // freed.
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

std::string Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // With no cipher given, the key is written unencrypted, so the peer can load it without a
  // password.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

// A TLS peer on loopback that answers one request with 200 "secure".
class TlsPeer {
 public:
  TlsPeer(const std::string& certPem, const std::string& keyPem)
      : tls(asio::ssl::context::tls_server),
        acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    tls.use_certificate_chain(asio::buffer(certPem));
    tls.use_private_key(asio::buffer(keyPem), asio::ssl::context::pem);
    // Port 0 in the constructor lets the system pick a free port. The acceptor is already
    // listening here, so a client may connect before the thread reaches accept.
    port = acceptor.local_endpoint().port();
    thread = std::thread([this] {
      boost::system::error_code ec;
      asio::ssl::stream<tcp::socket> stream(io, tls);
      acceptor.accept(stream.lowest_layer(), ec);
      if (ec)
        return;
      // A client that rejects the certificate can make the handshake fail; the thread then just
      // ends, and the test judges the client's side.
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec)
        return;
      asio::streambuf head;
      asio::read_until(stream, head, "\r\n\r\n", ec);
      asio::write(stream,
                  asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure")),
                  ec);
      stream.shutdown(ec);
    });
  }
  ~TlsPeer() {
    boost::system::error_code ec;
    acceptor.close(ec);
    // The thread uses this object's members, so it must finish before they are destroyed.
    // Destroying a joinable std::thread would also end the process.
    if (thread.joinable())
      thread.join();
  }
  std::uint16_t port = 0;

 private:
  asio::io_context io;
  asio::ssl::context tls;
  tcp::acceptor acceptor;
  std::thread thread;
};

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    caKey = NewKey();
    ca = NewCert(caKey.get(), "Quarzel Test CA", nullptr, nullptr, true, 1);
    std::ofstream(dir / "ca.pem") << Pem(ca.get());
  }
  void TearDown() override { fs::remove_all(dir); }

  HttpResponse Fetch(const std::string& certName, const std::string& urlHost, bool trustCa) {
    KeyPtr key = NewKey();
    CertPtr cert = NewCert(key.get(), certName, ca.get(), caKey.get(), false, 2);
    TlsPeer peer(Pem(cert.get()), Pem(key.get()));
    // Only with trustCa is the client told about the test authority, so the same kind of
    // certificate can pass in one case and fail in another.
    NetContext net(NetContextOptions{trustCa ? (dir / "ca.pem").string() : ""});
    ServiceUrl url;
    url.secure = true;
    url.host = urlHost;
    url.port = peer.port;
    MainThreadQueue queue;
    HttpClient client(net, url, [&](std::function<void()> f) { queue.Post(std::move(f)); });
    HttpRequest request;
    request.timeout = std::chrono::milliseconds(3000);
    std::optional<HttpResponse> response;
    client.Send(request, [&](HttpResponse r) { response = std::move(r); });
    // The wait is longer than the 3-second request timeout, so the client's own verdict should
    // arrive first. The response is set while Drain runs on this thread and needs no lock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!response && std::chrono::steady_clock::now() < until) {
      queue.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return response.value_or(HttpResponse{});
  }

  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("quarzel-tls-" + std::to_string(getpid()));
  KeyPtr caKey{nullptr, EVP_PKEY_free};
  CertPtr ca{nullptr, X509_free};
};

TEST_F(TlsTest, ChecksTheChainAndTheHostName) {
  struct Case {
    const char* name;
    const char* certName;
    bool trustCa;
    bool ok;
  };
  // Each failing row breaks one thing only: the second has the right name but an untrusted issuer,
  // the third a trusted issuer but the wrong name.
  const Case cases[] = {
      {"trusted certificate for the host", "localhost", true, true},
      {"certificate from an unknown issuer", "localhost", false, false},
      {"certificate for another host", "cloud.example.com", true, false},
  };
  for (const Case& c : cases) {
    const HttpResponse r = Fetch(c.certName, "localhost", c.trustCa);
    if (c.ok) {
      EXPECT_TRUE(r.Ok()) << c.name << ": " << r.error;
      EXPECT_EQ(r.body, "secure") << c.name;
    } else {
      EXPECT_EQ(r.failure, HttpFailure::Tls) << c.name << ": " << r.error;
    }
  }
}

}  // namespace
}  // namespace quarzel
