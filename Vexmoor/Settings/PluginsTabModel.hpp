#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "Vexmoor/Settings/ChainEditorModel.hpp"
#include "Vexmoor/Settings/FieldSignals.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The Plug-ins tab: favorites, plug-ins hidden from the palette and the
// chains, all read from the settings model's mirrors and written only
// through the engine; plus the tab's own sheets (the open chain editor,
// the name prompt for the selected track's inserts, a deletion awaiting
// confirmation). The sheets' state lives here so that switching tabs
// loses no edits. Main thread only.
class PluginsTabModel final : public SettingsTabModel {
public:
    // `editor` announces every assignment and every change of the open
    // editor's fields; the others only real changes.
    enum class Field { editor, isNamingInserts, insertsName, chainPendingDeletion };
    using Subscription = FieldSignals<Field>::Subscription;

    explicit PluginsTabModel(SettingsModel& root) : SettingsTabModel(root) {}

    [[nodiscard]] Subscription observe(Field field, std::function<void()> handler) {
        return signals_.observe(field, std::move(handler));
    }

    ChainEditorModel* editor() const { return editor_.get(); }
    // For a view that may still draw an editor for a moment after it closed.
    std::shared_ptr<ChainEditorModel> sharedEditor() const { return editor_; }
    void setEditor(std::shared_ptr<ChainEditorModel> editor);
    bool isNamingInserts() const { return isNamingInserts_; }
    void setNamingInserts(bool naming);
    const std::string& insertsName() const { return insertsName_; }
    void setInsertsName(std::string name);
    const std::optional<PluginChain>& chainPendingDeletion() const { return chainPendingDeletion_; }
    void setChainPendingDeletion(std::optional<PluginChain> chain);

    // The uids of the hidden plug-ins, in stored order (repeats kept).
    std::vector<std::string> hiddenPlugins() const;

    void toggleFavorite(const ItemRef& ref);
    // Exchanges the favorite at `position` with the one `step` away; a move
    // past either end does nothing.
    void moveFavorite(std::ptrdiff_t position, std::ptrdiff_t step);
    void hide(const std::string& uid);
    void unhide(const std::string& uid);

    // An open editor whose chain is not stored as it stands: a new one
    // with a name or a plug-in, or one that differs from its stored chain
    // (or whose chain is gone).
    bool hasUnsavedWork() const override;

    // Stores the open editor's chain; false when nothing was stored.
    bool saveEditor();
    // The sheet's Cancel, or the sheet dismissed: the edits go, and a quit
    // the sheet held is called off (the app runs on).
    void cancelEditor();
    // Stores the selected track's inserts as a chain named `insertsName`,
    // as the settings job `saveInsertsAsChain`, then opens it in the
    // editor unless one was opened meanwhile. The tab model is held weakly: a window closed meanwhile gets
    // nothing (the engine has stored the chain already).
    Task<void> saveInsertsAsChain();

private:
    void editLibrary(const std::function<void(Library&)>& edit);
    void announce(Field field) const { signals_.announce(field); }
    static Task<void> saveInserts(std::weak_ptr<PluginsTabModel*> weakTab, std::weak_ptr<SettingsModel> weakRoot,
                                  std::string name);

    std::shared_ptr<ChainEditorModel> editor_;
    bool isNamingInserts_ = false;
    std::string insertsName_;
    std::optional<PluginChain> chainPendingDeletion_;
    // Gone with the tab model; a running save of inserts holds it weakly.
    std::shared_ptr<PluginsTabModel*> self_ = std::make_shared<PluginsTabModel*>(this);
    FieldSignals<Field> signals_;
};

}  // namespace vexmoor
