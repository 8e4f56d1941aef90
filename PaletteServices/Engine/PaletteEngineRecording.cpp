/*
 * Records macro steps between a start and a finish or cancel: recordStep only appends while a
 * recording is open, and each change to the recording, its end included, is announced as a
 * recording change. Finishing turns a non-empty recording into a saved macro.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

void PaletteEngine::startMacroRecording() {
    recordingSteps_.emplace();
    notify(EngineChange::recording());
}

std::optional<UserMacro> PaletteEngine::finishMacroRecording(std::string name) {
    if (!recordingSteps_) return std::nullopt;
    std::vector<MacroStep> steps = std::move(*recordingSteps_);
    recordingSteps_.reset();
    // The recording is over whatever follows.
    notify(EngineChange::recording());
    if (steps.empty()) return std::nullopt;
    std::string trimmed(unicode::trimmedWhitespaceAndNewlines(name));
    // A blank or whitespace-only name becomes a numbered default from the current macro count, so
    // with three macros saved it reads Macro 4.
    if (trimmed.empty()) trimmed = L("Macro %d", macros().size() + 1);
    UserMacro macro{.id = UUID::random(), .name = std::move(trimmed), .steps = std::move(steps)};
    saveMacro(macro);
    return macro;
}

void PaletteEngine::recordStep(MacroStep step) {
    if (!recordingSteps_) return;
    recordingSteps_->push_back(std::move(step));
    notify(EngineChange::recording());
}

void PaletteEngine::cancelMacroRecording() {
    if (!recordingSteps_) return;
    recordingSteps_.reset();
    notify(EngineChange::recording());
}

}  // namespace vexmoor
