#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "backend/chat/message_show_component.h"
#include "backend/chat/messages.h"
#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;

// Shows the run's chat messages in the chat panel, one row per message in arrival order,
// newest at the bottom. Rows already shown stay as they are: a rebuild adds the rows of the
// messages that arrived since, which gives the same rows as making them all again.
class ChatSystem : public Behaviour {
 public:
  static constexpr float kRowGap = 8;

  // Makes one row (with its MessageShowComponent) under `parent`, sized for `shown`; the
  // app gives rows their look.
  std::function<MessageShowComponent&(GameObject& parent, const Messages& shown)> ChatComponent;
  // The node the rows hang under: a child of a ScrollList's content, at its top edge.
  std::weak_ptr<GameObject> ParrentMessagesComponent;
  int totalMessage = 0;
  int TotalMessages = 0;

  void Rebuild();
  std::size_t RowCount() const { return rows.size(); }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  std::vector<std::weak_ptr<GameObject>> rows;
  float rowsHeight = 0;
};

}  // namespace quarzel
