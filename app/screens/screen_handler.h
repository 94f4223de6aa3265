#pragma once

#include <functional>
#include <memory>

#include "app/app_services.h"
#include "app/audio_manager.h"
#include "app/game_screens.h"
#include "app/ui_manager.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/button.h"

namespace quarzel {

// Shared reach of the screen handlers: the screen manager, the services, the button sound.
class ScreenHandler : public Behaviour {
 protected:
  static UIManager* Ui() { return UIManager::Instance(); }
  static AppServices& Services() { return UIManager::Instance()->Services(); }
  static void ButtonSound() {
    if (auto* audio = AudioManager::Instance())
      audio->PlayButtonSound();
  }
  static void Show(GameScreens screen) {
    if (auto* ui = Ui())
      ui->ActivateSpecificScreen(screen);
  }
  static void Overlay(GameScreens screen) {
    if (auto* ui = Ui())
      ui->ActivateScreen(screen);
  }
  static void Hide(GameScreens screen) {
    if (auto* ui = Ui())
      ui->DeactivateScreen(screen);
  }
};

// Calls a handler's operation on a button press, for as long as the handler lives.
template <typename H>
void Bind(Button& button, H& handler, std::function<void(H&)> call) {
  handler.Listen(button.onClick, [&handler, call = std::move(call)] { call(handler); });
}

}  // namespace quarzel
