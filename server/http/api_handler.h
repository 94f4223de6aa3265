#pragma once

#include <string>

#include "server/auth/auth_service.h"
#include "server/core/metrics.h"
#include "server/http/request_handler.h"
#include "server/push/push_hub.h"
#include "server/storage/store.h"

namespace quarzel::server {

// The REST surface: /health, /metrics, /auth/*, /db/<path>, /files/<path>, /push/send.
class ApiHandler : public RequestHandler {
 public:
  static constexpr std::size_t maxJsonBody = std::size_t{8} * 1024 * 1024;
  static constexpr std::size_t maxFileBytes = 52428800;  // 50 MiB, the avatar download limit
  static constexpr std::size_t maxJsonDepth = 32;
  static constexpr std::size_t maxSmallBody = std::size_t{16} * 1024;

  ApiHandler(Store& store, AuthService& auth, PushHub& push, Metrics& metrics);

  // Reads of more rows than this are streamed (SubtreeStream) instead of built whole.
  static constexpr std::size_t maxInlineRows = 2000;

  HttpResponse Handle(const HttpRequest& request, const std::string& remoteAddress) override;
  HandlerAnswer Answer(const HttpRequest& request, const std::string& remoteAddress) override;
  // The store's quick reader for the loop, if it has one.
  std::unique_ptr<LoopPart> ForLoop(boost::asio::io_context& loop) override;
  // A read of the tree by a caller the session cache knows, on the loop's quick reader.
  bool Quick(const HttpRequest& request, LoopPart* part, QuickDone done) override;
  std::size_t BodyLimit(const std::string& target) const override;
  std::string RouteLabel(const std::string& target) const override;
  std::optional<HttpResponse> Admit(const HttpRequestHeader& header,
                                    const std::string& remoteAddress) override;
  bool SlowLane(const std::string& target) const override;
  std::variant<HttpResponse, UpgradeIdentity> IdentifyUpgrade(
      const HttpRequestHeader& header, const std::string& remoteAddress) override;

 private:
  HttpResponse Route(const HttpRequest& request, const std::string& path,
                     const std::string& remoteAddress);
  HttpResponse Database(const HttpRequest& request, const std::string& rest);
  HandlerAnswer DatabaseRead(const HttpRequest& request, const Caller& caller,
                             const TreePath& path);
  // The answer to `caller`'s read of `path` that found `rows` (nullopt: more than
  // maxInlineRows), without the rows AccessRules::CanReadRow keeps from that caller.
  HandlerAnswer ReadAnswer(const HttpRequest& request, const Caller& caller, const TreePath& path,
                           const std::optional<std::vector<TreeRow>>& rows);
  HttpResponse Files(const HttpRequest& request, const std::string& rest);
  HttpResponse Auth(const HttpRequest& request, const std::string& action,
                    const std::string& remoteAddress);
  HttpResponse PushSend(const HttpRequest& request);
  HttpResponse Health(const HttpRequest& request);

  Store& store;
  AuthService& auth;
  PushHub& push;
  Metrics& metrics;
};

}  // namespace quarzel::server
