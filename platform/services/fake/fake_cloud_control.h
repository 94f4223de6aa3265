#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarzel {

using FakePost = std::function<void(std::function<void()>)>;

// One recorded request of a double.
struct FakeRequest {
  std::string service;  // "auth", "db", "files", "push", "send"
  std::string method;   // "SignIn", "Get", "Set", "SetRaw", "Update", "Put", ...
  std::string path;
  std::string body;
};

// Shared by the doubles of one FakeCloudServices: the request log, failure injection and
// held completions.
class FakeCloudControl {
 public:
  explicit FakeCloudControl(FakePost post) : post(std::move(post)) {}

  // A request matching (service, method, path prefix) fails; `times` < 0 means always.
  void FailRequests(std::string service, std::string method, std::string pathPrefix,
                    int times = -1);
  void ClearFailures() { failures.clear(); }
  // While held, completions wait until ReleaseHeld (in the order they were made).
  void Hold(bool hold) { holding = hold; }
  void ReleaseHeld();
  std::size_t HeldCount() const { return held.size(); }

  const std::vector<FakeRequest>& Requests() const { return requests; }
  std::size_t Count(const std::string& service, const std::string& method,
                    const std::string& path = "") const;
  void ClearRequests() { requests.clear(); }

  // Records the request and tells whether it should fail.
  bool Record(FakeRequest request);
  // Delivers a completion through post, or holds it.
  void Complete(std::function<void()> completion);

 private:
  struct Failure {
    std::string service, method, prefix;
    int times;
  };
  FakePost post;
  std::vector<Failure> failures;
  std::vector<FakeRequest> requests;
  std::vector<std::function<void()>> held;
  bool holding = false;
};

}  // namespace quarzel
