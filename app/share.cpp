/*
 * Reaches the share sheet through the UI manager's services, testing each pointer in turn before
 * passing on subject and text.
 */
#include "app/share.h"

#include "app/app_services.h"
#include "app/ports/share_sheet.h"
#include "app/ui_manager.h"

namespace quarzel {

std::string Share::share() {
  UIManager* ui = UIManager::Instance();
  if (ui == nullptr || ui->services == nullptr || ui->services->share == nullptr)
    return "";
  return ui->services->share->Share(ui->services->settings.shareSubject, kText);
}

}  // namespace quarzel
