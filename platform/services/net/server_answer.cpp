/*
 * Reads a finished HTTP exchange as a cloud outcome or a token refusal, relying on the server's
 * {"error": {"code", "message"}} body only when it has that shape.
 */
#include "platform/services/net/server_answer.h"

#include <nlohmann/json.hpp>

namespace quarzel {

CloudOutcome OutcomeOf(const HttpResponse& response) {
  if (!response.Answered())
    return CloudOutcome::Fault(ToName(response.failure) + ": " + response.error);
  if (response.Ok())
    return {};
  std::string why = "HTTP " + std::to_string(response.status);
  std::string code;
  // With exceptions off, a body that is not JSON becomes a discarded value that is_object()
  // rejects, so an HTML 502 page gives just "HTTP 502" and an empty code.
  const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const auto& error = body["error"];
    if (error.contains("code") && error["code"].is_string()) {
      code = error["code"].get<std::string>();
      why += " " + code;
    }
    if (error.contains("message") && error["message"].is_string())
      why += ": " + error["message"].get<std::string>();
  }
  return CloudOutcome::Fault(why, std::move(code));
}

// A 401 with any other error code does not count.
bool TokenRefused(const HttpResponse& response) {
  if (!response.Answered() || response.status != 401)
    return false;
  const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
  return body.is_object() && body.contains("error") && body["error"].is_object() &&
         body["error"].value("code", "") == "InvalidToken";
}

}  // namespace quarzel
