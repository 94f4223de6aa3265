#pragma once

#include <string>
#include <vector>

namespace quarzel::sim {

// `quarzel-sim --online ...`: whole online matches between two device instances, each
// with its own engine, table, online match manager and room client, through a real
// quarzel-server (started on a loopback port unless --server is given). Returns the
// process exit code.
int RunOnlineSim(const std::vector<std::string>& arguments);

}  // namespace quarzel::sim
