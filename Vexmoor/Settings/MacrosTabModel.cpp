/*
 * Carries out the Macros tab's actions against the settings model. Each setter announces its field
 * only when the value really changes. Every store or delete wraps an engine call in root().save
 * and is followed by engineDidChange(content). A change of editor either runs at once through
 * switchTo or, while the editor is dirty, is parked in pendingSwitch_ until resolvePendingSwitch
 * runs it, saving first when asked. ownsRecording_ marks that this tab started the root's
 * recording, and switches, reverts and removals release that recording before changing the editor.
 */
#include "Vexmoor/Settings/MacrosTabModel.hpp"

#include "PaletteCore/Engine/ExecutionOutcome.hpp"
#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

using MacrosBanner = SettingsModel::Banner;

// Linear search of the root's stored macros by id; null when none matches. The pointer points into
// root().macros(), so callers read it before anything is stored again.
const UserMacro* macrosTabStored(const SettingsModel& root, const UUID& id) {
    const auto& macros = root.macros();
    const auto found = std::find_if(macros.begin(), macros.end(), [&](const UserMacro& m) { return m.id == id; });
    return found == macros.end() ? nullptr : &*found;
}

// Touches neither tab model nor editor after the run: the user may have
// switched macros or closed the window meanwhile.
Task<void> macrosTabTestRun(std::weak_ptr<SettingsModel> weak, std::shared_ptr<PaletteEngineAPI> engine,
                            UserMacro macro) {
    // The macro arrives by value, so the coroutine keeps its id and name across the await even if
    // the tab or editor changes meanwhile.
    ExecutionRequest request;
    request.ref = ItemRef::macro(macro.id);
    request.times = 1;
    request.processAudio = false;
    request.origin = ExecutionRequest::Origin::cli();
    const ExecutionOutcome outcome = co_await engine->run(std::move(request));
    // If the root is gone by the time the run ends, the outcome is dropped and no banner is shown.
    auto root = weak.lock();
    if (!root) co_return;
    switch (outcome.kind()) {
        case ExecutionOutcome::Kind::done:
            root->setBanner(MacrosBanner::make(MacrosBanner::Kind::success, L("“%@” ran.", macro.name)));
            break;
        case ExecutionOutcome::Kind::failed:
            // A failure is reported through the root with the code carried by the Failed
            // alternative; a cancellation still gets a success-kind banner.
            root->report(PaletteError(std::get<ExecutionOutcome::Failed>(outcome.value()).code));
            break;
        case ExecutionOutcome::Kind::cancelled:
            root->setBanner(MacrosBanner::make(MacrosBanner::Kind::success, L("Cancelled.")));
            break;
    }
}

}  // namespace

void MacrosTabModel::setPendingSwitch(std::optional<PendingSwitch> target) {
    // Equal values return early, so observers hear only real changes.
    if (pendingSwitch_ == target) return;
    pendingSwitch_ = std::move(target);
    announce(Field::pendingSwitch);
}

void MacrosTabModel::setMacroPendingDeletion(std::optional<UserMacro> macro) {
    if (macroPendingDeletion_ == macro) return;
    macroPendingDeletion_ = std::move(macro);
    announce(Field::macroPendingDeletion);
}

void MacrosTabModel::setOwnsRecording(bool owns) {
    if (ownsRecording_ == owns) return;
    ownsRecording_ = owns;
    announce(Field::ownsRecording);
}

void MacrosTabModel::setEditor(std::shared_ptr<MacroEditorModel> editor) {
    // A view may still hold the old editor until it is drawn again; its
    // edits no longer reach this tab.
    if (editor_) editor_->didChange = nullptr;
    editor_ = std::move(editor);
    // The callback captures this and forwards every field change of the editor as Field::editor.
    // It is cleared above before the tab replaces the editor.
    if (editor_) editor_->didChange = [this](MacroEditorModel::Field) { announce(Field::editor); };
    // Announced even when the same editor is assigned again.
    announce(Field::editor);
}

// A value in recordingSteps means a recording is in progress somewhere; ownsRecording_ decides
// whether it is this tab's.
bool MacrosTabModel::isRecordingHere() const { return ownsRecording_ && root().recordingSteps().has_value(); }

bool MacrosTabModel::isRecordingElsewhere() const { return !ownsRecording_ && root().recordingSteps().has_value(); }

bool MacrosTabModel::hasUnsavedWork() const {
    if (editor_ && editor_->isDirty()) return true;
    // An own recording counts as unsaved work only once it has captured at least one step.
    return isRecordingHere() && !root().recordingSteps()->empty();
}

std::vector<MacroProblem> MacrosTabModel::problems() const {
    if (!editor_) return {};
    return editor_->problems(root().directory(), root().library());
}

bool MacrosTabModel::isBlocking(const MacroProblem& problem) {
    // Missing and hidden steps are warnings only; every other kind stops save and canSave.
    return problem.kind != MacroProblem::Kind::missing && problem.kind != MacroProblem::Kind::hidden;
}

bool MacrosTabModel::canSave() const {
    // A clean editor cannot save even when it has no problems.
    if (!editor_ || !editor_->isDirty()) return false;
    const auto found = problems();
    return std::none_of(found.begin(), found.end(), isBlocking);
}

bool MacrosTabModel::hasMissingSteps(const UserMacro& macro) const {
    const ItemDirectory& directory = root().directory();
    return std::any_of(macro.steps.begin(), macro.steps.end(), [&](const MacroStep& step) {
        // Only Item and InsertPlugin steps can be missing; every other step kind counts as
        // present.
        if (const auto* item = std::get_if<MacroStep::Item>(&step.value)) return !directory.exists(item->ref);
        if (const auto* plugin = std::get_if<MacroStep::InsertPlugin>(&step.value))
            return directory.plugin(plugin->uid) == nullptr;
        return false;
    });
}

void MacrosTabModel::requestSwitch(const PendingSwitch& target) {
    if (editor_ && editor_->isDirty()) {
        setPendingSwitch(target);
        return;
    }
    switchTo(target);
}

void MacrosTabModel::releaseRecording() {
    // Cancels the engine's recording only when this tab owns it. Otherwise it just clears the
    // flag, leaving another tab's recording running.
    if (isRecordingHere())
        stopOwnRecording();
    else
        setOwnsRecording(false);
}

void MacrosTabModel::switchTo(const PendingSwitch& target) {
    // Runs for every target, so a switch, close or quit drops this tab's recorded steps unless
    // finishRecordingHere already moved them into the editor.
    releaseRecording();
    switch (target.kind) {
        case PendingSwitch::Kind::close: {
            // Copied first: the window may drop its model while closing.
            const std::function<void()> close = root().closeWindow();
            close();
            return;
        }
        case PendingSwitch::Kind::quit:
            root().continueQuit();
            return;
        case PendingSwitch::Kind::newMacro: setEditor(std::make_shared<MacroEditorModel>()); return;
        case PendingSwitch::Kind::macro: {
            const UserMacro* stored = target.id ? macrosTabStored(root(), *target.id) : nullptr;
            // An unknown or absent id closes the editor instead of opening one.
            setEditor(stored ? std::make_shared<MacroEditorModel>(*stored) : nullptr);
            return;
        }
        case PendingSwitch::Kind::duplicate: {
            const UserMacro* stored = target.id ? macrosTabStored(root(), *target.id) : nullptr;
            if (!stored) return;
            // The copy gets a fresh id and a localized name with the stored macro's name inserted,
            // and the same steps.
            UserMacro copy{.id = UUID::random(), .name = L("%@ copy", stored->name), .steps = stored->steps};
            const bool saved = root().save([&] { root().engine().saveMacro(copy); });
            // Sent even when the save failed, so views reload whatever the engine now holds. On
            // failure the current editor stays open.
            root().engineDidChange(EngineChange::content());
            if (!saved) return;
            setEditor(std::make_shared<MacroEditorModel>(copy));
            return;
        }
    }
}

void MacrosTabModel::resolvePendingSwitch(bool save) {
    if (!pendingSwitch_) return;
    // Copied first because the next line empties the optional.
    const PendingSwitch target = *pendingSwitch_;
    setPendingSwitch(std::nullopt);
    if (!save) {
        switchTo(target);
        return;
    }
    // Closing (or quitting) keeps what was recorded here; any other switch
    // cancels it.
    if (target.endsWindow()) finishRecordingHere();
    // The pending switch was already cleared, so a failed save leaves the editor open and drops
    // the switch.
    if (!this->save()) return;
    switchTo(target);
}

bool MacrosTabModel::save() {
    if (!editor_) return false;
    const auto found = problems();
    // The first blocking problem, in problems() order, supplies the banner text.
    if (const auto blocking = std::find_if(found.begin(), found.end(), isBlocking); blocking != found.end()) {
        root().setBanner(MacrosBanner::make(MacrosBanner::Kind::failure, blocking->text()));
        return false;
    }
    const UserMacro macro = editor_->macro();
    const bool saved = root().save([&] { root().engine().saveMacro(macro); });
    root().engineDidChange(EngineChange::content());
    if (!saved) return false;
    if (editor_) editor_->setSaved(editor_->macro());
    root().setBanner(MacrosBanner::make(MacrosBanner::Kind::success, L("Saved the macro “%@”.", macro.name)));
    return true;
}

void MacrosTabModel::add(const ItemRef& ref) {
    if (!editor_) return;
    // An instrument plug-in goes to slot 0 only if that slot is empty. Everything else follows the
    // settings' default target: the first gap or after the last slot.
    if (const auto* plugin = ref.as<ItemRef::PluginRef>()) {
        const Plugin* found = root().directory().plugin(plugin->uid);
        if (found && found->isInstrument()) {
            editor_->add(ref, PluginPlacement::ifEmpty(0));
            return;
        }
    }
    const bool firstGap = root().settings().plugins.defaultTarget == Settings::PluginTarget::firstGap;
    editor_->add(ref, firstGap ? PluginPlacement::firstGap() : PluginPlacement::afterLast());
}

void MacrosTabModel::revert() {
    releaseRecording();
    if (!editor_) return;
    // A macro that was never stored has no saved state to return to, so its editor is closed.
    if (editor_->isNew())
        setEditor(nullptr);
    else
        editor_->revert();
}

void MacrosTabModel::duplicate(const UserMacro& macro) { requestSwitch(PendingSwitch::duplicate(macro.id)); }

void MacrosTabModel::remove(const UserMacro& macro) {
    // The confirmation is cleared first. The editor is closed only if it shows the deleted macro.
    setMacroPendingDeletion(std::nullopt);
    root().save([&] { root().engine().deleteMacro(macro.id); });
    root().engineDidChange(EngineChange::content());
    if (editor_ && editor_->id() == macro.id) {
        releaseRecording();
        setEditor(nullptr);
    }
}

Task<void> MacrosTabModel::test() {
    // With no editor, unsaved edits, or no stored version, an already finished task is returned
    // and nothing runs.
    if (!editor_ || editor_->isDirty() || !editor_->saved()) return []() -> Task<void> { co_return; }();
    UserMacro macro = *editor_->saved();
    return root().perform(SettingsModel::Job::testMacro, std::nullopt,
                          [weak = root().weak_from_this(), engine = root().sharedEngine(), macro] {
                              return macrosTabTestRun(weak, engine, macro);
                          });
}

void MacrosTabModel::startRecordingHere() {
    // Only one recording at a time: nothing starts while the root already has recordingSteps.
    if (!editor_ || root().recordingSteps()) return;
    root().engine().startMacroRecording();
    setOwnsRecording(true);
    root().engineDidChange(EngineChange::recording());
}

void MacrosTabModel::finishRecordingHere() {
    if (!isRecordingHere()) return;
    // Read before stopOwnRecording, because cancelling discards the engine's steps; no steps
    // yields an empty insert.
    std::vector<MacroStep> steps = root().engine().recordingSteps().value_or(std::vector<MacroStep>{});
    stopOwnRecording();
    if (editor_) editor_->insert(steps);
}

void MacrosTabModel::stopOwnRecording() {
    root().engine().cancelMacroRecording();
    setOwnsRecording(false);
    root().engineDidChange(EngineChange::recording());
}

}  // namespace vexmoor
