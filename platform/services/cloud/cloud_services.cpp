/*
 * Converts dependency statuses to their names and back through one shared table, so both
 * directions agree.
 */
#include "platform/services/cloud/cloud_services.h"

#include <array>
#include <utility>

namespace quarzel {
namespace {

constexpr std::array<std::pair<DependencyStatus, std::string_view>, 4> kNames{{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};

}  // namespace

std::string ToName(DependencyStatus status) {
  for (const auto& [value, name] : kNames) {
    if (value == status)
      return std::string(name);
  }
  // Reached only for a value that is not in the table.
  return "UnavailableOther";
}

// The match is exact, including case: "available" gives nullopt.
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name)
      return value;
  }
  return std::nullopt;
}

}  // namespace quarzel
