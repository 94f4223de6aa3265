/*
 * Converts the enum to its names and back; the lookup compares against ToName, so both directions
 * share one spelling.
 */
#include "platform/services/cloud/cloud_status.h"

namespace quarzel {

std::string ToName(CloudStatus status) {
  switch (status) {
    case CloudStatus::Completed:
      return "Completed";
    case CloudStatus::Faulted:
      return "Faulted";
    case CloudStatus::Cancelled:
      return "Cancelled";
  }
  // Reached only by a value outside the enum, which then counts as a fault.
  return "Faulted";
}

std::optional<CloudStatus> CloudStatusFromName(std::string_view name) {
  for (CloudStatus s : {CloudStatus::Completed, CloudStatus::Faulted, CloudStatus::Cancelled}) {
    if (ToName(s) == name)
      return s;
  }
  return std::nullopt;
}

}  // namespace quarzel
