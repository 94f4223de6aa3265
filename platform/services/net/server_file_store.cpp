#include "platform/services/net/server_file_store.h"

#include "platform/services/net/server_answer.h"

namespace quarzel {

ServerFileStore::ServerFileStore(std::unique_ptr<HttpClient> http,
                                 std::shared_ptr<ServerSession> session,
                                 std::chrono::milliseconds timeout)
    : http(std::move(http)), session(std::move(session)), timeout(timeout) {}

std::string ServerFileStore::Target(const std::string& path) const {
  std::string target;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    target += "/" + EncodePathSegment(path.substr(start, slash - start));
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  return target;
}

void ServerFileStore::Put(const std::string& path, std::string bytes,
                          const std::string& contentType, PutDone done) {
  HttpRequest request;
  request.method = "PUT";
  request.target = Target(path);
  if (!session->token.empty())
    request.headers.emplace_back("Authorization", "Bearer " + session->token);
  request.contentType = contentType;
  request.body = std::move(bytes);
  request.timeout = timeout;
  request.maxResponseBytes = 16 * 1024;
  http->Send(std::move(request),
             [session = session, sent = session->token, done = std::move(done)](HttpResponse r) {
               if (TokenRefused(r))
                 session->Refused(sent);
               done(OutcomeOf(r));
             });
}

void ServerFileStore::Get(const std::string& path, std::size_t maxBytes, GetDone done) {
  HttpRequest request;
  request.target = Target(path);
  if (!session->token.empty())
    request.headers.emplace_back("Authorization", "Bearer " + session->token);
  request.timeout = timeout;
  request.maxResponseBytes = maxBytes;
  http->Send(std::move(request),
             [session = session, sent = session->token, done = std::move(done)](HttpResponse r) {
               if (TokenRefused(r))
                 session->Refused(sent);
               FileRead read;
               read.outcome = OutcomeOf(r);
               if (read.outcome.Succeeded())
                 read.bytes = std::move(r.body);
               done(std::move(read));
             });
}

}  // namespace quarzel
