#pragma once

#include <string>

namespace quarzel {

// One chat line as it was received.
struct Messages {
  Messages(std::string sender, std::string messsage, std::string publicMessage)
      : sender(std::move(sender)),
        messsage(std::move(messsage)),
        publicMessage(std::move(publicMessage)) {}

  std::string sender;
  std::string messsage;
  // "Public" for a channel message, "Private" for a private one.
  std::string publicMessage;
};

}  // namespace quarzel
