#include "Vexmoor/Settings/PluginsTabModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <utility>

namespace vexmoor {
namespace {

using PluginsBanner = SettingsModel::Banner;

Library::HiddenEntry pluginsTabHiddenEntry(const std::string& uid) {
    return Library::HiddenEntry::item(ItemRef::plugin(uid));
}

}  // namespace

void PluginsTabModel::setEditor(std::shared_ptr<ChainEditorModel> editor) {
    // A view may still hold the old editor until it is drawn again; its
    // edits no longer reach this tab.
    if (editor_) editor_->didChange = nullptr;
    editor_ = std::move(editor);
    if (editor_) editor_->didChange = [this](ChainEditorModel::Field) { announce(Field::editor); };
    announce(Field::editor);
}

void PluginsTabModel::setNamingInserts(bool naming) {
    if (isNamingInserts_ == naming) return;
    isNamingInserts_ = naming;
    announce(Field::isNamingInserts);
}

void PluginsTabModel::setInsertsName(std::string name) {
    if (insertsName_ == name) return;
    insertsName_ = std::move(name);
    announce(Field::insertsName);
}

void PluginsTabModel::setChainPendingDeletion(std::optional<PluginChain> chain) {
    if (chainPendingDeletion_ == chain) return;
    chainPendingDeletion_ = std::move(chain);
    announce(Field::chainPendingDeletion);
}

std::vector<std::string> PluginsTabModel::hiddenPlugins() const {
    std::vector<std::string> uids;
    for (const Library::HiddenEntry& entry : root().library().hidden) {
        const auto* ref = std::get_if<ItemRef>(&entry.value);
        if (!ref) continue;
        if (const auto* plugin = ref->as<ItemRef::PluginRef>()) uids.push_back(plugin->uid);
    }
    return uids;
}

void PluginsTabModel::editLibrary(const std::function<void(Library&)>& edit) {
    SettingsModel& model = root();
    model.save([&] { model.engine().updateLibrary(edit); });
    // Also after a failed save: the tab shows what the engine holds.
    model.setLibrary(model.engine().library());
}

void PluginsTabModel::toggleFavorite(const ItemRef& ref) {
    editLibrary([&](Library& library) {
        auto& favorites = library.favorites;
        const auto found = std::find(favorites.begin(), favorites.end(), ref);
        if (found != favorites.end())
            favorites.erase(found);
        else
            favorites.push_back(ref);
    });
}

void PluginsTabModel::moveFavorite(std::ptrdiff_t position, std::ptrdiff_t step) {
    const auto inBounds = [&](std::size_t count) {
        const auto n = static_cast<std::ptrdiff_t>(count);
        return position >= 0 && position < n && position + step >= 0 && position + step < n;
    };
    if (!inBounds(root().library().favorites.size())) return;
    editLibrary([&](Library& library) {
        // The engine's library may hold fewer favorites than the mirror did.
        auto& favorites = library.favorites;
        if (step == 0 || !inBounds(favorites.size())) return;
        std::swap(favorites[static_cast<std::size_t>(position)], favorites[static_cast<std::size_t>(position + step)]);
    });
}

void PluginsTabModel::hide(const std::string& uid) {
    editLibrary([&](Library& library) {
        const auto entry = pluginsTabHiddenEntry(uid);
        if (std::find(library.hidden.begin(), library.hidden.end(), entry) == library.hidden.end())
            library.hidden.push_back(entry);
    });
}

void PluginsTabModel::unhide(const std::string& uid) {
    editLibrary([&](Library& library) { std::erase(library.hidden, pluginsTabHiddenEntry(uid)); });
}

bool PluginsTabModel::hasUnsavedWork() const {
    if (!editor_) return false;
    if (editor_->isNew())
        return !unicode::trimmedHorizontalWhitespace(editor_->name()).empty() || !editor_->uids().empty();
    const auto& chains = root().chains();
    const auto stored =
        std::find_if(chains.begin(), chains.end(), [&](const PluginChain& c) { return c.id == editor_->id(); });
    // Compared as both would be stored, so a name with blanks around it
    // is no change.
    return stored == chains.end() || ChainEditorModel(*stored).chain() != editor_->chain();
}

bool PluginsTabModel::saveEditor() {
    if (!editor_ || !editor_->canSave()) return false;
    SettingsModel& model = root();
    const PluginChain chain = editor_->chain();
    const bool saved = model.save([&] { model.engine().saveChain(chain); });
    model.engineDidChange(EngineChange::content());
    if (!saved) {
        model.sheetAnswered(SettingsTab::plugins, false);
        return false;
    }
    setEditor(nullptr);
    model.setBanner(PluginsBanner::make(PluginsBanner::Kind::success, L("Saved the chain “%@”.", chain.name)));
    // Last: a quit the sheet held goes on from here.
    model.sheetAnswered(SettingsTab::plugins, true);
    return true;
}

void PluginsTabModel::cancelEditor() {
    setEditor(nullptr);
    root().sheetAnswered(SettingsTab::plugins, false);
}

Task<void> PluginsTabModel::saveInsertsAsChain() {
    std::string name(unicode::trimmedHorizontalWhitespace(insertsName_));
    if (name.empty()) return []() -> Task<void> { co_return; }();
    setNamingInserts(false);
    setInsertsName({});
    return saveInserts(self_, root().weak_from_this(), std::move(name));
}

Task<void> PluginsTabModel::saveInserts(std::weak_ptr<PluginsTabModel*> weakTab,
                                        std::weak_ptr<SettingsModel> weakRoot, std::string name) {
    auto chain = std::make_shared<std::optional<PluginChain>>();
    std::optional<Task<void>> job;
    if (auto root = weakRoot.lock()) {
        // Started here, awaited below without holding the settings model.
        std::shared_ptr<PaletteEngineAPI> engine = root->sharedEngine();
        job = root->perform(SettingsModel::Job::saveInsertsAsChain, L("Saved the inserts as “%@”.", name),
                            [engine, name, chain]() -> Task<void> {
                                *chain = co_await engine->saveInsertsAsChain(name);
                            });
    }
    if (job) co_await std::move(*job);
    // The window may have closed while the engine worked.
    const auto tab = weakTab.lock();
    if (!tab) co_return;
    PluginsTabModel& self = **tab;
    self.root().engineDidChange(EngineChange::content());
    // The new chain's editor opens, in place of one opened while the engine
    // worked, unless that one holds unsaved edits: replacing it would lose
    // them. The new chain is stored and listed all the same.
    if (*chain && !self.hasUnsavedWork()) self.setEditor(std::make_shared<ChainEditorModel>(**chain));
}

}  // namespace vexmoor
