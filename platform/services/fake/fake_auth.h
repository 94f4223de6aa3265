#pragma once

#include <map>
#include <string>

#include "platform/services/cloud/auth_service.h"
#include "platform/services/fake/fake_cloud_control.h"

namespace quarzel {

// Accounts in memory; uids are "uid1", "uid2", ... in sign-up order.
class FakeAuth : public AuthService {
 public:
  explicit FakeAuth(FakeCloudControl& control) : control(control) {}

  void SignIn(const std::string& email, const std::string& password, Done done) override;
  void SignUp(const std::string& email, const std::string& password, Done done) override;
  void SignOut() override { uid.clear(); }
  std::string CurrentUserId() const override { return uid; }

  // Signs in without a request, for tests that start signed in.
  void SetSignedIn(std::string id) { uid = std::move(id); }
  // A request cancelled by the service (as when the app loses the sign-in screen).
  void CancelNext() { cancelNext = true; }

 private:
  struct Account {
    std::string password;
    std::string uid;
  };
  FakeCloudControl& control;
  std::map<std::string, Account> accounts;
  std::string uid;
  int nextUid = 0;
  bool cancelNext = false;
};

}  // namespace quarzel
