/*
 * Passes each enable and disable on to the callback, if one was given.
 */
#include "app/online_table_view.h"

namespace quarzel {

void OnlineTableView::OnEnable() {
  if (showTable)
    showTable(true);
}

void OnlineTableView::OnDisable() {
  if (showTable)
    showTable(false);
}

}  // namespace quarzel
