/*
 * Runs one hot-key recorder. start suspends the engine's global hot keys and takes the file-wide
 * capturing pointer, and stop resumes them and releases it. keyPressed turns a single press into
 * one of four outcomes: cancel, clear, a shown refusal, or an accepted combination handed to the
 * host. Every change to the recording flag, held modifiers or refusal goes through changed(), the
 * one place didChange is called.
 */
#include "Vexmoor/Controls/HotkeyRecorderModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"

#include <utility>

namespace vexmoor {
namespace {

// The model recording now, or null; start and stop keep it pointing at the only model whose
// isRecording_ is set.
HotkeyRecorderModel* capturingModel = nullptr;

}  // namespace

HotkeyRecorderModel::HotkeyRecorderModel(std::shared_ptr<PaletteEngineAPI> engine, KeyComboFormatter formatter)
    : engine_(std::move(engine)), formatter_(std::move(formatter)) {}

HotkeyRecorderModel::~HotkeyRecorderModel() {
    // Cleared before stop so a model being destroyed never notifies its observer, while stop still
    // resumes the hot keys and releases capturingModel.
    didChange = nullptr;
    stop();
}

HotkeyRecorderModel* HotkeyRecorderModel::capturing() { return capturingModel; }

void HotkeyRecorderModel::start() {
    if (isRecording_) return;
    // Stopping the other recorder first resumes its suspension before this one suspends again, so
    // each suspension is paired with exactly one recorder.
    if (capturingModel && capturingModel != this) capturingModel->stop();
    capturingModel = this;
    isRecording_ = true;
    // A new recording starts with no refusal left over from the last one; stop alone keeps it.
    rejection_.reset();
    heldModifiers_ = {};
    engine_->setHotkeysSuspended(true);
    changed();
}

void HotkeyRecorderModel::stop() {
    if (!isRecording_) return;
    isRecording_ = false;
    heldModifiers_ = {};
    if (capturingModel == this) capturingModel = nullptr;
    engine_->setHotkeysSuspended(false);
    changed();
}

void HotkeyRecorderModel::modifiersChanged(KeyModifiers modifiers) {
    if (isRecording_) setHeldModifiers(modifiers);
}

void HotkeyRecorderModel::keyPressed(const KeyCombo& key, const Host& host) {
    if (!isRecording_) return;
    // The host may go away with the change it receives.
    const auto onChange = host.onChange;
    // Escape or Delete with any modifier held is not special and goes through the checks like any
    // other combination.
    if (key.modifiers.isEmpty()) {
        if (key.keyCode == escapeKeyCode) {
            stop();
            return;
        }
        // Clearing ends recording first, then reports none to the host.
        if (host.allowsClearing && (key.keyCode == deleteKeyCode || key.keyCode == forwardDeleteKeyCode)) {
            stop();
            if (onChange) onChange(std::nullopt);
            return;
        }
    }
    // The engine's refusal comes before the host's ownership check, so a combination that can
    // never be global reads that reason. After any refusal recording continues, and the next press
    // tries again.
    const HotkeyCheck check = engine_->checkHotkey(key);
    if (check.rejection) {
        setRejection(HotkeyOwnership::rejectionText(*check.rejection));
        return;
    }
    if (host.isTaken) {
        if (auto taken = host.isTaken(key)) {
            setRejection(std::move(taken));
            return;
        }
    }
    // Resumed before the host stores the new combination, so the engine
    // registers it with everything else.
    stop();
    if (onChange) onChange(key);
}

std::optional<std::string> HotkeyRecorderModel::conflictWarning(const KeyCombo& combo) const {
    const HotkeyCheck check = engine_->checkHotkey(combo);
    // With no Cubase command on the keystroke there is no warning. With three, the text names the
    // first title and "2 more".
    if (check.cubaseConflicts.empty()) return std::nullopt;
    const std::string display = formatter_.display(combo);
    const std::string& title = check.cubaseConflicts.front().title;
    if (check.cubaseConflicts.size() == 1)
        return L("In Cubase, %@ runs “%@”. Cubase will not get it while this shortcut is active.", display, title);
    return L("In Cubase, %@ runs “%@” and %ld more. Cubase will not get it while this shortcut is active.", display,
             title, static_cast<std::int64_t>(check.cubaseConflicts.size() - 1));
}

std::string HotkeyRecorderModel::buttonLabel(const std::optional<KeyCombo>& combo) const {
    if (isRecording_) {
        // While recording, the label shows the modifiers held so far followed by "…", or a prompt
        // when none are held.
        if (heldModifiers_.isEmpty()) return L("Type the shortcut…");
        return KeyText::modifiers(heldModifiers_) + "…";
    }
    if (combo) return formatter_.display(*combo);
    return L("None");
}

void HotkeyRecorderModel::setHeldModifiers(KeyModifiers modifiers) {
    // Equal values return early so didChange fires only on a real change; setRejection does the
    // same.
    if (heldModifiers_ == modifiers) return;
    heldModifiers_ = modifiers;
    changed();
}

void HotkeyRecorderModel::setRejection(std::optional<std::string> rejection) {
    if (rejection_ == rejection) return;
    rejection_ = std::move(rejection);
    changed();
}

void HotkeyRecorderModel::changed() {
    if (didChange) {
        // Called through a copy, so the observer may reassign didChange during the call without
        // destroying the function being run.
        const auto observer = didChange;
        observer();
    }
}

}  // namespace vexmoor
