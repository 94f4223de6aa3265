/*
 * Converts failure reasons to names and back by searching one shared table, so a name from ToName
 * reads back as the same value.
 */
#include "platform/services/net/http_message.h"

#include <array>

namespace quarzel {
namespace {

// A new enumerator needs a row here and a larger array size; without a row ToName gives "None" for
// it.
constexpr std::array<std::pair<HttpFailure, std::string_view>, 10> kNames{{
    {HttpFailure::None, "None"},
    {HttpFailure::InvalidRequest, "InvalidRequest"},
    {HttpFailure::InsecureRefused, "InsecureRefused"},
    {HttpFailure::Resolve, "Resolve"},
    {HttpFailure::Connect, "Connect"},
    {HttpFailure::Tls, "Tls"},
    {HttpFailure::Timeout, "Timeout"},
    {HttpFailure::TooLarge, "TooLarge"},
    {HttpFailure::Protocol, "Protocol"},
    {HttpFailure::Cancelled, "Cancelled"},
}};

}  // namespace

std::string ToName(HttpFailure failure) {
  for (const auto& [value, name] : kNames) {
    if (value == failure)
      return std::string(name);
  }
  return "None";
}

std::optional<HttpFailure> HttpFailureFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name)
      return value;
  }
  // Matching is exact, so "timeout" gives nullopt, which differs from the value None.
  return std::nullopt;
}

}  // namespace quarzel
