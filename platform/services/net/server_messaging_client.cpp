/*
 * Sends a topic message as one JSON POST and turns the HTTP answer into a SendResult. A successful
 * outcome is not enough: the answer must also carry a string `messageId`, or the outcome becomes a
 * fault. The HttpClient is held by reference, so it must outlive this object.
 */
#include "platform/services/net/server_messaging_client.h"

#include <nlohmann/json.hpp>

#include "platform/services/net/server_answer.h"

namespace quarzel {

ServerMessagingClient::ServerMessagingClient(HttpClient& http, std::string adminCredential,
                                             std::chrono::milliseconds timeout)
    : http(http), adminCredential(std::move(adminCredential)), timeout(timeout) {}

void ServerMessagingClient::Send(const TopicMessage& message, Done done) {
  // Starts as an object because a default json value is null; a message without data then sends
  // {}.
  nlohmann::json data = nlohmann::json::object();
  for (const auto& [key, value] : message.data)
    data[key] = value;
  HttpRequest request;
  request.method = "POST";
  request.target = "/push/send";
  request.headers.emplace_back("Authorization", "Bearer " + adminCredential);
  request.contentType = "application/json";
  request.body = nlohmann::json{
      {"topic", message.topic},
      {"notification", {{"title", message.title}, {"body", message.body}}},
      {"data", data}}.dump();
  request.timeout = timeout;
  request.maxResponseBytes = std::size_t{16} * 1024;
  http.Send(std::move(request), [done = std::move(done)](const HttpResponse& r) {
    SendResult result;
    result.outcome = OutcomeOf(r);
    if (result.outcome.Succeeded()) {
      // With exceptions off, malformed text parses to a discarded value, which fails is_object()
      // below.
      const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
      if (body.is_object() && body.contains("messageId") && body["messageId"].is_string())
        result.messageId = body["messageId"].get<std::string>();
      else
        result.outcome = CloudOutcome::Fault("the server's answer has no message id");
    }
    done(std::move(result));
  });
}

}  // namespace quarzel
