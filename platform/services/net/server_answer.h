#pragma once

#include <string>

#include "platform/services/cloud/cloud_status.h"
#include "platform/services/net/http_message.h"

namespace quarzel {

// What a server answer means for a cloud request: Completed for 2xx, else Faulted with
// the server's error code and message (the code also in `code`), or the transport failure.
CloudOutcome OutcomeOf(const HttpResponse& response);

// The server refused the request's session token as unknown, expired or signed out.
bool TokenRefused(const HttpResponse& response);

}  // namespace quarzel
