#pragma once

#include <memory>

#include "platform/services/cloud/database_service.h"
#include "platform/services/net/http_client.h"
#include "platform/services/net/server_session.h"

namespace quarzel {

// The JSON-tree database of quarzel-server (/db/<path>), with the signed-in token.
class ServerDatabase : public DatabaseService {
 public:
  // The largest answer a read accepts (the whole users node of a big player base).
  static constexpr std::size_t kMaxReadBytes = std::size_t{32} * 1024 * 1024;

  ServerDatabase(HttpClient& http, std::shared_ptr<ServerSession> session,
                 std::chrono::milliseconds timeout);

  void Get(const std::string& path, ReadDone done) override;
  void SetRawJson(const std::string& path, std::string json, WriteDone done) override;
  void Set(const std::string& path, const nlohmann::json& value, WriteDone done) override;
  void Update(const std::string& path, const nlohmann::json& children, WriteDone done) override;

  // "/db/a/b" with each key percent-encoded.
  static std::string Target(const std::string& path);

 private:
  void Write(const char* method, const std::string& path, std::string body, WriteDone done);

  HttpClient& http;
  std::shared_ptr<ServerSession> session;
  std::chrono::milliseconds timeout;
};

}  // namespace quarzel
