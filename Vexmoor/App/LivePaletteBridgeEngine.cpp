/*
 * Adapts the app's PaletteEngine to the bridge's narrow interface: each of the four calls goes on
 * unchanged to the shared engine, adding nothing of its own.
 */
#include "Vexmoor/App/PaletteBridge.hpp"

#include "PaletteServices/Engine/PaletteEngine.hpp"

namespace vexmoor {

bool LivePaletteBridgeEngine::isPaletteVisible() const { return engine_->isPaletteVisible(); }
void LivePaletteBridgeEngine::setPaletteVisible(bool visible) { engine_->setPaletteVisible(visible); }
void LivePaletteBridgeEngine::recordTiming(EngineTiming timing, double milliseconds) {
    engine_->recordTiming(timing, milliseconds);
}
void LivePaletteBridgeEngine::performToastAction(std::string_view id) { engine_->performToastAction(id); }

}  // namespace vexmoor
