/*
 * Stores and fetches files over HTTP, turning each path into an encoded request target and each
 * answer into an outcome. Both calls go through SendSigned, which adds the session's token when
 * there is one and has the session drop a refused token before the caller's `done` runs.
 */
#include "platform/services/net/server_file_store.h"

#include "platform/services/net/server_answer.h"
#include "platform/services/net/service_url.h"

namespace quarzel {

ServerFileStore::ServerFileStore(std::unique_ptr<HttpClient> http,
                                 std::shared_ptr<ServerSession> session,
                                 std::chrono::milliseconds timeout)
    : http(std::move(http)), session(std::move(session)), timeout(timeout) {}

void ServerFileStore::Put(const std::string& path, std::string bytes,
                          const std::string& contentType, PutDone done) {
  HttpRequest request;
  request.method = "PUT";
  request.target = EncodePath(path);
  request.contentType = contentType;
  request.body = std::move(bytes);
  request.timeout = timeout;
  // Only the outcome of a PUT is used, so a small limit of 16 * 1024 = 16384 bytes is enough.
  request.maxResponseBytes = std::size_t{16} * 1024;
  SendSigned(*http, session, std::move(request),
             [done = std::move(done)](const HttpResponse& r) { done(OutcomeOf(r)); });
}

void ServerFileStore::Get(const std::string& path, std::size_t maxBytes, GetDone done) {
  HttpRequest request;
  request.target = EncodePath(path);
  request.timeout = timeout;
  request.maxResponseBytes = maxBytes;
  SendSigned(*http, session, std::move(request), [done = std::move(done)](HttpResponse r) {
    FileRead read;
    read.outcome = OutcomeOf(r);
    // The body of a failed answer is not file content, so `bytes` is left unset.
    if (read.outcome.Succeeded())
      read.bytes = std::move(r.body);
    done(std::move(read));
  });
}

}  // namespace quarzel
