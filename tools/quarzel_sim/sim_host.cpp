/*
 * Keeps a simulated match's reports until ClearReports is called before the next match.
 */
#include "tools/quarzel_sim/sim_host.h"

namespace quarzel::sim {

void SimHost::ClearReports() {
  result.reset();
  resultCount = 0;
  endDueToTime = false;
  pointsSounds = 0;
}

void SimHost::DisplayResult(const std::string& winner) {
  // The first winner stays; resultCount exposes repeated reports.
  if (!result)
    result = winner;
  ++resultCount;
}

}  // namespace quarzel::sim
