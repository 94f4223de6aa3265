#include "platform/services/net/net_context.h"

namespace quarzel {

NetContext::NetContext(NetContextOptions options)
    : tls(boost::asio::ssl::context::tls_client), work(boost::asio::make_work_guard(io)) {
  boost::system::error_code ec;
  tls.set_options(boost::asio::ssl::context::default_workarounds |
                      boost::asio::ssl::context::no_sslv2 | boost::asio::ssl::context::no_sslv3 |
                      boost::asio::ssl::context::no_tlsv1 | boost::asio::ssl::context::no_tlsv1_1,
                  ec);
  tls.set_verify_mode(boost::asio::ssl::verify_peer, ec);
  tls.set_default_verify_paths(ec);
  if (ec)
    tlsError = "the system's trust store could not be loaded: " + ec.message();
  if (!options.caFile.empty()) {
    boost::system::error_code caError;
    tls.load_verify_file(options.caFile, caError);
    if (caError)
      tlsError = "the CA file " + options.caFile + " could not be loaded: " + caError.message();
  }
  thread = std::thread([this] { io.run(); });
}

NetContext::~NetContext() {
  work.reset();
  io.stop();
  if (thread.joinable())
    thread.join();
}

}  // namespace quarzel
