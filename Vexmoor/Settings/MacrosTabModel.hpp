#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/UUID.hpp"
#include "Vexmoor/Settings/FieldSignals.hpp"
#include "Vexmoor/Settings/MacroEditorModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace vexmoor {

struct MacroProblem;

// The Macros tab: which macro is open in the editor, a switch of editor
// that waits for the user's answer about unsaved changes, a deletion that
// waits for confirmation, and whether the recording in progress was
// started here. Stored data changes only through the engine; outcomes are
// banners of the settings model. At most one editor is open, and a test
// runs the stored macro, never unsaved edits. Main thread only.
class MacrosTabModel final : public SettingsTabModel {
public:
    // A change of editor, performed now or after the user's answer.
    struct PendingSwitch {
        // `quit` closes the window with the app: the question came from a Quit.
        enum class Kind { macro, newMacro, duplicate, close, quit };
        Kind kind = Kind::newMacro;
        std::optional<UUID> id;  // macro and duplicate

        static PendingSwitch macro(UUID id) { return {Kind::macro, id}; }
        static PendingSwitch newMacro() { return {Kind::newMacro, std::nullopt}; }
        static PendingSwitch duplicate(UUID id) { return {Kind::duplicate, id}; }
        static PendingSwitch close() { return {Kind::close, std::nullopt}; }
        static PendingSwitch quit() { return {Kind::quit, std::nullopt}; }
        // Either ends the window: what was recorded here is kept on Save.
        bool endsWindow() const { return kind == Kind::close || kind == Kind::quit; }
        friend bool operator==(const PendingSwitch&, const PendingSwitch&) = default;
    };

    // `editor` announces every assignment and every change of the open
    // editor's fields; the others only real changes.
    enum class Field { editor, pendingSwitch, macroPendingDeletion, ownsRecording };
    using Subscription = FieldSignals<Field>::Subscription;

    explicit MacrosTabModel(SettingsModel& root) : SettingsTabModel(root) {}

    [[nodiscard]] Subscription observe(Field field, std::function<void()> handler) {
        return signals_.observe(field, std::move(handler));
    }

    MacroEditorModel* editor() const { return editor_.get(); }
    // For a view that may still draw an editor for a moment after it closed.
    std::shared_ptr<MacroEditorModel> sharedEditor() const { return editor_; }
    const std::optional<PendingSwitch>& pendingSwitch() const { return pendingSwitch_; }
    void setPendingSwitch(std::optional<PendingSwitch> target);
    const std::optional<UserMacro>& macroPendingDeletion() const { return macroPendingDeletion_; }
    void setMacroPendingDeletion(std::optional<UserMacro> macro);
    bool ownsRecording() const { return ownsRecording_; }
    void setOwnsRecording(bool owns);

    bool isRecordingHere() const;
    bool isRecordingElsewhere() const;
    std::vector<MacroProblem> problems() const;
    // Every problem but a missing or hidden step blocks saving.
    static bool isBlocking(const MacroProblem& problem);
    bool canSave() const;
    // A step names an item or plug-in gone from the catalog.
    bool hasMissingSteps(const UserMacro& macro) const;

    // Switches now, or parks the switch while the editor has unsaved edits.
    void requestSwitch(const PendingSwitch& target);
    void releaseRecording();
    void switchTo(const PendingSwitch& target);
    // The user's answer to the parked switch; Save that fails drops it.
    void resolvePendingSwitch(bool save);
    // Stores the open editor's macro; false when nothing was stored.
    bool save();
    // A picked item as a step after the selected row.
    void add(const ItemRef& ref);
    void revert();
    void duplicate(const UserMacro& macro);
    // After the user confirmed.
    void remove(const UserMacro& macro);
    // Runs the stored macro once as the settings job `testMacro`.
    Task<void> test();
    void startRecordingHere();
    // Ends this tab's recording and inserts its steps into the editor.
    void finishRecordingHere();
    // Ends the recording without keeping its steps.
    void stopOwnRecording();

    bool hasUnsavedWork() const override;
    void askBeforeClosing(bool forQuit) override {
        setPendingSwitch(forQuit ? PendingSwitch::quit() : PendingSwitch::close());
    }
    void recordingEnded() override { setOwnsRecording(false); }
    void windowWillClose() override { releaseRecording(); }

private:
    void setEditor(std::shared_ptr<MacroEditorModel> editor);
    void announce(Field field) const { signals_.announce(field); }

    std::shared_ptr<MacroEditorModel> editor_;
    std::optional<PendingSwitch> pendingSwitch_;
    std::optional<UserMacro> macroPendingDeletion_;
    bool ownsRecording_ = false;
    FieldSignals<Field> signals_;
};

}  // namespace vexmoor
