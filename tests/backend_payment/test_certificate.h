#pragma once

#include <string>
#include <vector>

namespace payment_test {

// A throw-away self-signed certificate and its key, both PEM, made with OpenSSL at run time.
struct TestCertificate {
  std::string certificatePem;
  std::string keyPem;
};

// `names` become the certificate's subject alternative names: "DNS:localhost", "IP:127.0.0.1".
TestCertificate MakeSelfSignedCertificate(const std::vector<std::string>& names);

}  // namespace payment_test
