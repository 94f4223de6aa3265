#pragma once

#include <functional>
#include <string>

#include "platform/services/cloud/cloud_status.h"

namespace quarzel {

// E-mail and password accounts. A successful sign-up or sign-in makes that account the
// signed-in one for every later request of the same services.
class AuthService {
 public:
  using Done = std::function<void(CloudOutcome)>;
  virtual ~AuthService() = default;
  virtual void SignIn(const std::string& email, const std::string& password, Done done) = 0;
  virtual void SignUp(const std::string& email, const std::string& password, Done done) = 0;
  virtual void SignOut() = 0;
  // The signed-in account's user id; empty when nobody is signed in.
  virtual std::string CurrentUserId() const = 0;
};

}  // namespace quarzel
