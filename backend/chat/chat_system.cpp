/*
 * Keeps the panel's rows in step with the message list that ChatManager fills. Enabling the panel
 * or a growing list triggers a rebuild, which appends rows for the new messages and starts again
 * from nothing only when the rows no longer match.
 */
#include "backend/chat/chat_system.h"

#include <algorithm>

#include "backend/chat/chat_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scroll_list.h"

namespace quarzel {

void ChatSystem::OnEnable() {
  totalMessage = static_cast<int>(ChatManager::listofMessages.size());
  ChatManager::checkPrivateMessageRecieve = false;
  Rebuild();
}

void ChatSystem::Update() {
  const int count = static_cast<int>(ChatManager::listofMessages.size());
  if (count > totalMessage) {
    totalMessage = count;
    Rebuild();
  }
}

void ChatSystem::Rebuild() {
  auto container = ParrentMessagesComponent.lock();
  if (!container || !ChatComponent)
    return;
  const std::vector<Messages>& list = ChatManager::listofMessages;
  // Rows match messages by index, so one destroyed row makes them all be built again.
  const bool rowsLost = std::any_of(rows.begin(), rows.end(),
                                    [](const std::weak_ptr<GameObject>& r) { return r.expired(); });
  if (rows.size() > list.size() || rowsLost) {
    // The list started over (a new run): the rows shown no longer match it.
    for (const auto& handle : rows) {
      if (auto row = handle.lock())
        GetEngine().Destroy(*row);
    }
    rows.clear();
    rowsHeight = 0;
  }
  if (rows.size() == list.size())
    return;
  GameObject* content = container->Parent();
  ScrollList* scroll = content != nullptr && content->Parent() != nullptr
                           ? content->Parent()->GetComponent<ScrollList>()
                           : nullptr;
  // Decided before rows are added, because the added height moves the maximum offset. Being within
  // 1 unit of the end counts as being there.
  const bool followNewest =
      scroll == nullptr || rows.empty() || scroll->ScrollOffset() >= scroll->MaxOffset() - 1;
  for (std::size_t i = rows.size(); i < list.size(); ++i) {
    MessageShowComponent& row = ChatComponent(*container, list[i]);
    row.msjShowComponent(list[i]);
    GameObject& o = row.Object();
    const float height = o.transform.size.y;
    // Rows are placed by their centre, downwards from zero. With heights 40 and 60 and a gap of 8,
    // the first sits at -20, the second at -(48 + 30) = -78, and rowsHeight ends at 116.
    o.transform.localPosition.y = -(rowsHeight + height / 2);
    rowsHeight += height + kRowGap;
    rows.push_back(o.Handle());
  }
  if (content != nullptr) {
    // Half the content height above its centre is its top edge, where the rows begin.
    content->transform.size.y = rowsHeight;
    container->transform.localPosition.y = rowsHeight / 2;
  }
  // Newest at the bottom: follow it unless the player has scrolled up to read.
  if (scroll != nullptr && followNewest)
    scroll->SetScrollOffset(scroll->MaxOffset());
}

}  // namespace quarzel
