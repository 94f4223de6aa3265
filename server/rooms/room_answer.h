#pragma once

#include <nlohmann/json.hpp>

namespace quarzel::server {

// The direct answer to a request carries the request's id, when it had one.
inline nlohmann::json AnswerWithId(nlohmann::json answer, const nlohmann::json& id) {
  if (!id.is_null())
    answer["id"] = id;
  return answer;
}

}  // namespace quarzel::server
