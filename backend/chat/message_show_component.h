#pragma once

#include <memory>

#include "backend/chat/messages.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/draw_list.h"

namespace quarzel {

class GameObject;

// One row of the chat panel: the sender's name in the row colour (public or private)
// and the message below it in the panel's text colour.
class MessageShowComponent : public Behaviour {
 public:
  std::weak_ptr<GameObject> sender;
  std::weak_ptr<GameObject> message;
  Color publicColor{114, 191, 63, 255};
  Color privateColor{231, 50, 30, 255};

  void msjShowComponent(const Messages& shown);
};

}  // namespace quarzel
