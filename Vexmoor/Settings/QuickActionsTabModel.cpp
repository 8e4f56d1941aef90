/*
 * Backs the quick-action editor and the Quick Actions tab. The editor model splits a stored action
 * into per-kind fields and builds one back from the chosen kind only. The tab model installs the
 * open editor and re-announces its field changes as its own editor field. It checks the editor
 * with problem before saving, writes through writeSettings and confirms the write by reading the
 * settings back. It then tells the root through sheetAnswered whether the sheet's work was stored.
 * describe turns a stored action into its list line.
 */
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace vexmoor {
namespace {

using EditorKind = QuickActionEditorModel::Kind;

// Only commands and macros keep a repeat count; every other ref builds with times 1.
bool quickActionRepeats(const ItemRef& ref) {
    return ref.kind() == ItemRef::Kind::command || ref.kind() == ItemRef::Kind::macro;
}

// Only plug-ins and chains keep a placement; for other refs the editor's placement is dropped when
// the action is built.
bool quickActionPlaces(const ItemRef& ref) {
    return ref.kind() == ItemRef::Kind::plugin || ref.kind() == ItemRef::Kind::chain;
}

}  // namespace

// A stored action keeps its id, so saving replaces it in the list. A new editor gets a random id
// and keeps the member defaults, such as the text "/p ".
QuickActionEditorModel::QuickActionEditorModel(const std::optional<QuickAction>& action)
    : id_(action ? action->id : UUID::random()), isNew_(!action) {
    if (!action) return;
    hotkey_ = action->hotkey;
    if (const auto* open = std::get_if<QuickAction::OpenWithText>(&action->action)) {
        text_ = open->text;
        return;
    }
    const auto& run = std::get<QuickAction::Run>(action->action);
    // A slot ref becomes the slot kind, split into its action and slot index. Any other ref
    // becomes a run of that item with its placement and count.
    if (const auto* slot = run.ref.as<ItemRef::SlotRef>()) {
        kind_ = Kind::slotAction;
        slotAction_ = slot->action;
        slot_ = slot->index;
        return;
    }
    kind_ = Kind::runItem;
    ref_ = run.ref;
    placement_ = run.placement;
    times_ = run.times;
}

// Leaving the target unset means the default target. Slot 0 is the instrument slot, so ifEmpty(0)
// targets it only while it is empty.
void QuickActionEditorModel::setUsesDefaultTarget(bool uses, bool isInstrument) {
    if (uses)
        setPlacement(std::nullopt);
    else
        setPlacement(isInstrument ? PluginPlacement::ifEmpty(0) : PluginPlacement::afterLast());
}

std::optional<QuickAction::Action> QuickActionEditorModel::action() const {
    switch (kind_) {
        case Kind::openWithText:
            // Empty text builds nothing. The text is not trimmed, so a single blank still builds
            // an action.
            if (text_.empty()) return std::nullopt;
            return QuickAction::OpenWithText{text_};
        case Kind::runItem: {
            if (!ref_) return std::nullopt;
            return QuickAction::Run{
                .ref = *ref_,
                .placement = quickActionPlaces(*ref_) ? placement_ : std::nullopt,
                .times = quickActionRepeats(*ref_) ? std::clamp<std::int64_t>(times_, 1, 99) : 1,
            };
        }
        case Kind::slotAction:
            // A negative slot is raised to 0, the instrument slot.
            return QuickAction::Run{.ref = ItemRef::slot(slotAction_, std::max<std::int64_t>(slot_, 0))};
    }
    return std::nullopt;
}

std::optional<QuickAction> QuickActionEditorModel::quickAction() const {
    auto built = action();
    if (!hotkey_ || !built) return std::nullopt;
    return QuickAction{.id = id_, .hotkey = *hotkey_, .action = std::move(*built)};
}

void QuickActionsTabModel::setEditor(std::shared_ptr<QuickActionEditorModel> editor) {
    // A view may still hold the old editor until it is drawn again; its
    // edits no longer reach this tab.
    if (editor_) editor_->didChange = nullptr;
    // The new editor's field changes are re-announced as the tab's single editor field, and which
    // field changed is dropped.
    editor_ = std::move(editor);
    if (editor_) editor_->didChange = [this](QuickActionEditorModel::Field) { announce(Field::editor); };
    announce(Field::editor);
}

// The rules are checked in order, and the first one broken is reported. They are a recorded
// shortcut, the engine's acceptance of it, no other owner in the settings, then the chosen kind's
// own fields.
std::optional<std::string> QuickActionsTabModel::problem(const QuickActionEditorModel& editor) const {
    const auto& hotkey = editor.hotkey();
    if (!hotkey) return L("Record a shortcut.");
    if (const auto rejection = root().engine().checkHotkey(*hotkey).rejection)
        return HotkeyOwnership::rejectionText(*rejection);
    // The purpose passed to conflict carries this editor's id.
    if (auto taken = HotkeyOwnership::conflict(*hotkey, root().settings(),
                                               HotkeyStatus::Purpose::quickAction(editor.id())))
        return taken;
    switch (editor.kind()) {
        case EditorKind::openWithText:
            if (editor.text().empty()) return L("Type the text the palette opens with.");
            return std::nullopt;
        case EditorKind::slotAction:
            return std::nullopt;
        case EditorKind::runItem:
            break;
    }
    const auto& ref = editor.ref();
    if (!ref) return L("Choose what to run.");
    // A count of 1 skips the check. For a repeated command or macro the step is expanded with its
    // count; if a dialog opens before the end, the name reported by the expansion is shown.
    if (quickActionRepeats(*ref) && editor.times() >= 2) {
        std::unordered_set<UUID> expanding;
        const auto expansion =
            MacroValidation::expansion(MacroStep::item(*ref, editor.times()), root().directory(), expanding);
        if (expansion.dialogBeforeEnd)
            return L("%@ opens a dialog, so it cannot run several times in a row.", *expansion.dialogBeforeEnd);
    }
    return std::nullopt;
}

bool QuickActionsTabModel::hasUnsavedWork() const {
    if (!editor_) return false;
    std::optional<QuickActionEditorModel> baseline;
    if (editor_->isNew()) {
        // A new editor is compared with a default-built one, so a new editor still holding "/p "
        // and no shortcut has nothing unsaved.
        baseline.emplace();
    } else {
        const auto& stored = root().settings().quickActions;
        const auto found =
            std::find_if(stored.begin(), stored.end(), [&](const QuickAction& q) { return q.id == editor_->id(); });
        // A stored action that has disappeared while being edited counts as unsaved.
        if (found == stored.end()) return true;
        baseline.emplace(*found);
    }
    // Compared as the editor builds them: the fields of the kinds not
    // chosen are not stored.
    return editor_->hotkey() != baseline->hotkey() || editor_->action() != baseline->action();
}

bool QuickActionsTabModel::saveEditor() {
    // problem is checked again here, because the state may have changed since the view last showed
    // it.
    if (!editor_ || problem(*editor_)) return false;
    const auto built = editor_->quickAction();
    if (!built) return false;
    // The id alone decides between replacing and appending.
    root().writeSettings([&](Settings& settings) {
        auto& list = settings.quickActions;
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const QuickAction& q) { return q.id == built->id; });
        if (found != list.end())
            *found = *built;
        else
            list.push_back(*built);
    });
    const auto& stored = root().settings().quickActions;
    // If the settings don't hold this exact action after the write, the sheet is answered false
    // and the editor stays open.
    if (std::find(stored.begin(), stored.end(), *built) == stored.end()) {
        root().sheetAnswered(SettingsTab::quickActions, false);
        return false;
    }
    setEditor(nullptr);
    // Last: a quit the sheet held goes on from here.
    root().sheetAnswered(SettingsTab::quickActions, true);
    return true;
}

void QuickActionsTabModel::cancelEditor() {
    setEditor(nullptr);
    root().sheetAnswered(SettingsTab::quickActions, false);
}

void QuickActionsTabModel::remove(const QuickAction& action) {
    // Matching is by id only, so an edited copy of the action still removes the stored one.
    root().writeSettings(
        [&](Settings& settings) { std::erase_if(settings.quickActions, [&](const QuickAction& q) { return q.id == action.id; }); });
}

std::string QuickActionsTabModel::describe(const QuickAction::Action& action) const {
    if (const auto* open = std::get_if<QuickAction::OpenWithText>(&action))
        return L("Open the palette with “%@”", open->text);
    const auto& run = std::get<QuickAction::Run>(action);
    const std::string title = root().directory().title(run.ref);
    // A slot action is described by its title alone, since it has no count or placement.
    if (run.ref.kind() == ItemRef::Kind::slot) return title;
    if (!run.placement) {
        // A count of 1 reads "Run X", and a count of 3 reads "Run X 3 times".
        if (run.times < 2) return L("Run %@", title);
        return L("Run %@ %ld times", title, run.times);
    }
    const PluginPlacement& placement = *run.placement;
    using PlacementKind = PluginPlacement::Kind;
    if (const auto* pluginRef = run.ref.as<ItemRef::PluginRef>()) {
        const Plugin* plugin = root().directory().plugin(pluginRef->uid);
        // An instrument has only the one slot to go to.
        if (plugin && plugin->isInstrument() &&
            (placement.kind == PlacementKind::afterLast || placement.kind == PlacementKind::firstGap))
            return L("Insert %@ in the instrument slot", title);
    }
    switch (placement.kind) {
        case PlacementKind::ifEmpty:
            // Slot 0 is named as the instrument slot; ifEmpty with slot 2 reads "Insert X in slot
            // 2".
            if (placement.slotNumber == 0) return L("Insert %@ in the instrument slot", title);
            return L("Insert %@ in slot %ld", title, placement.slotNumber);
        case PlacementKind::replace:
            if (placement.slotNumber == 0) return L("Replace the instrument with %@", title);
            return L("Replace slot %ld with %@", placement.slotNumber, title);
        case PlacementKind::afterLast:
            return L("Insert %@ after the last used slot", title);
        case PlacementKind::firstGap:
            return L("Insert %@ in the first empty slot", title);
    }
    // Reached only for a placement kind outside the four handled above.
    return title;
}

}  // namespace vexmoor
