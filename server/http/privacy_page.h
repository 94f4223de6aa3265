#pragma once

#include <string_view>

namespace quarzel::server {

// The players' privacy policy the game links to: what this service keeps and why.
std::string_view PrivacyPolicyPage();

}  // namespace quarzel::server
