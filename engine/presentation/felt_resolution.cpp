#include "engine/presentation/felt_resolution.h"

#include "engine/presentation/table_presenter.h"
#include "platform/engine/engine.h"

namespace quarzel {

void FeltResolution::Awake() {
  Engine& engine = GetEngine();
  // A felt not made yet is made at this scale when first drawn.
  TablePresenter::FitFelts(engine.OutputScale());
  Listen(engine.outputScaleChanged, [this](float) {
    CancelInvoke("FitFelts");
    Invoke("FitFelts", kSettleSeconds,
           [this] { TablePresenter::FitFelts(GetEngine().OutputScale()); });
  });
}

}  // namespace quarzel
