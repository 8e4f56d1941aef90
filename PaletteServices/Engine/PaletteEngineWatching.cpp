/*
 * Watches the current preferences folder for a fixed set of file names and the catalog's source
 * files, and reloads the catalog on any change. The folder and names are kept so a repeated call
 * with the same target leaves the running watcher alone.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

namespace vexmoor {

const std::set<std::string>& PaletteEngine::watchedFileNames() {
    // Watched before they exist: a first plug-in scan writes the caches.
    static const std::set<std::string> names{"Key Commands.xml", "PluginManager.xml", "VstPlugInfoV4.xml",
                                             "vst3plugins.xml",  "vst3blocklist.xml", "vst3blacklist.xml"};
    return names;
}

void PaletteEngine::startWatcher(const CatalogTarget& target, const CubasePreferenceFiles& files) {
    std::set<std::string> names = watchedFileNames();
    for (const auto& source : files.catalogSources()) names.insert(source.filename().string());
    const std::filesystem::path& folder = target.preferencesDirectory;
    if (watcher_) {
        // An identical watcher is kept; any other is stopped before the new one is made.
        if (watchedDirectory_ == folder && watchedNames_ == names) return;
        watcher_->stop();
        watcher_.reset();
    }
    auto made = makeFileWatcher_(folder, names, [weak = weak_from_this()](const FileWatcher::Changes&) {
        // Whether the sources really changed is the pipeline's to find out.
        if (auto self = weak.lock()) self->reloadCatalog(false);
    });
    // Either failure is logged and leaves no watcher running until a later call.
    if (!made || !made->start()) {
        logger_.error("not watching " + folder.string());
        return;
    }
    watcher_ = std::move(made);
    watchedDirectory_ = folder;
    watchedNames_ = std::move(names);
}

}  // namespace vexmoor
