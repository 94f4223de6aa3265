#pragma once

#include <functional>
#include <utility>

#include "platform/engine/behaviour.h"

namespace quarzel {

// On the online match screen's root: the online table is shown while the screen is
// active and put away when it is not.
class OnlineTableView : public Behaviour {
 public:
  explicit OnlineTableView(std::function<void(bool shown)> showTable)
      : showTable(std::move(showTable)) {}

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::function<void(bool)> showTable;
};

}  // namespace quarzel
