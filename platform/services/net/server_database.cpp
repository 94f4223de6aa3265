/*
 * Maps database calls to HTTP requests with JSON bodies, sent through SendSigned with the shared
 * session. Get sends GET and parses the answer, while the three writing methods share Write, with
 * PUT for setting and PATCH for updating. Failures reach the callbacks as outcomes built by
 * OutcomeOf.
 */
#include "platform/services/net/server_database.h"

#include "platform/services/net/server_answer.h"
#include "platform/services/net/service_url.h"

namespace quarzel {

ServerDatabase::ServerDatabase(HttpClient& http, std::shared_ptr<ServerSession> session,
                               std::chrono::milliseconds timeout)
    : http(http), session(std::move(session)), timeout(timeout) {}

std::string ServerDatabase::Target(const std::string& path) {
  return "/db" + EncodePath(path);
}

void ServerDatabase::Get(const std::string& path, ReadDone done) {
  HttpRequest request;
  request.target = Target(path);
  request.timeout = timeout;
  request.maxResponseBytes = kMaxReadBytes;
  SendSigned(http, session, std::move(request), [done = std::move(done)](const HttpResponse& r) {
    DatabaseRead read;
    read.outcome = OutcomeOf(r);
    if (read.outcome.Succeeded()) {
      // Three cases: a body that is not JSON turns the success into a fault, the literal `null`
      // stays a success with `value` left unset, and anything else is handed over as the value.
      nlohmann::json value = nlohmann::json::parse(r.body, nullptr, false);
      if (value.is_discarded())
        read.outcome = CloudOutcome::Fault("the server's answer is not JSON");
      else if (!value.is_null())
        read.value = std::move(value);
    }
    done(std::move(read));
  });
}

void ServerDatabase::Write(const char* method, const std::string& path, std::string body,
                           WriteDone done) {
  HttpRequest request;
  request.method = method;
  request.target = Target(path);
  request.contentType = "application/json";
  request.body = std::move(body);
  request.timeout = timeout;
  request.maxResponseBytes = kMaxReadBytes;
  // The answer's body matters only on failure, where OutcomeOf takes the error text from it.
  SendSigned(http, session, std::move(request),
             [done = std::move(done)](const HttpResponse& r) { done(OutcomeOf(r)); });
}

// The text is sent exactly as given, without being parsed here, so malformed JSON shows up only in
// the server's answer.
void ServerDatabase::SetRawJson(const std::string& path, std::string json, WriteDone done) {
  Write("PUT", path, std::move(json), std::move(done));
}

// dump() throws on strings that are not valid UTF-8, in which case nothing is sent and `done` is
// not called.
void ServerDatabase::Set(const std::string& path, const nlohmann::json& value, WriteDone done) {
  Write("PUT", path, value.dump(), std::move(done));
}

void ServerDatabase::Update(const std::string& path, const nlohmann::json& children,
                            WriteDone done) {
  // PATCH is what separates this from Set: `children` holds the entries to change, not the whole
  // new value.
  Write("PATCH", path, children.dump(), std::move(done));
}

}  // namespace quarzel
