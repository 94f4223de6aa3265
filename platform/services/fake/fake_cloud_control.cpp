/*
 * Logs requests, decides which of them fail and routes their completions. A double calls Record
 * when a request arrives, then gives its callback to Complete, which posts it at once or queues it
 * while holding.
 */
#include "platform/services/fake/fake_cloud_control.h"

namespace quarzel {

void FakeCloudControl::FailRequests(std::string service, std::string method, std::string pathPrefix,
                                    int times) {
  failures.push_back({std::move(service), std::move(method), std::move(pathPrefix), times});
}

void FakeCloudControl::ReleaseHeld() {
  // Taken out first, so a completion that runs inside post and makes new held requests does not
  // grow the list being walked.
  auto release = std::move(held);
  held.clear();
  for (auto& completion : release)
    post(std::move(completion));
}

std::size_t FakeCloudControl::Count(const std::string& service, const std::string& method,
                                    const std::string& path) const {
  std::size_t n = 0;
  for (const auto& r : requests) {
    if (r.service == service && r.method == method && (path.empty() || r.path == path))
      ++n;
  }
  return n;
}

bool FakeCloudControl::Record(FakeRequest request) {
  bool fail = false;
  for (auto& f : failures) {
    if (f.times == 0 || f.service != request.service ||
        (!f.method.empty() && f.method != request.method) ||
        request.path.compare(0, f.prefix.size(), f.prefix) != 0)
      continue;
    // With times 2 two requests fail and the rule then rests at 0, skipped above; a negative count
    // is never lowered.
    if (f.times > 0)
      --f.times;
    fail = true;
    break;
  }
  requests.push_back(std::move(request));
  return fail;
}

void FakeCloudControl::Complete(std::function<void()> completion) {
  if (holding)
    held.push_back(std::move(completion));
  else
    post(std::move(completion));
}

}  // namespace quarzel
