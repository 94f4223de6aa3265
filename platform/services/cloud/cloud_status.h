#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel {

// How a cloud request ended. Faulted and Cancelled carry a reason for logs.
enum class CloudStatus { Completed, Faulted, Cancelled };

std::string ToName(CloudStatus status);
std::optional<CloudStatus> CloudStatusFromName(std::string_view name);

struct CloudOutcome {
  CloudStatus status = CloudStatus::Completed;
  std::string error;
  // The server's code of a refusal it answered ("UserNameTaken"); empty otherwise.
  std::string code;

  bool Succeeded() const { return status == CloudStatus::Completed; }
  static CloudOutcome Fault(std::string why, std::string code = {}) {
    return {CloudStatus::Faulted, std::move(why), std::move(code)};
  }
};

}  // namespace quarzel
