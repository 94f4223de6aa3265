#pragma once

#include <memory>

#include "platform/services/cloud/file_store_service.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_session.h"

namespace quarzel {

// The file store of quarzel-server; the client's base path is the bucket's root.
class ServerFileStore : public FileStoreService {
 public:
  ServerFileStore(std::unique_ptr<HttpClient> http, std::shared_ptr<ServerSession> session,
                  std::chrono::milliseconds timeout);

  void Put(const std::string& path, std::string bytes, const std::string& contentType,
           PutDone done) override;
  void Get(const std::string& path, std::size_t maxBytes, GetDone done) override;

 private:
  std::unique_ptr<HttpClient> http;
  std::shared_ptr<ServerSession> session;
  std::chrono::milliseconds timeout;
};

}  // namespace quarzel
