/*
 * Locates, loads and builds the menu map that pairs catalog commands with Cubase menu paths.
 * menuMapURL derives the file from the catalog target's product, major version and a language
 * code. loadMenuMap decodes that file into menuPaths_ and storedStatus_.menuMap, or clears both
 * when the file is absent or unreadable. reloadMenuMapIfNeeded reloads only when the derived
 * location changes. buildMenuMapHolding waits for any catalog load, checks its preconditions,
 * walks Cubase's menu bar, matches and writes the map on a worker, and then installs the result,
 * holding the engine only weakly across each await.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"
#include "PaletteServices/Accessibility/MenuPathMatcher.hpp"
#include "PaletteServices/Engine/MenuMapFile.hpp"
#include "PaletteServices/System/RunOn.hpp"

namespace vexmoor {

// --- Location and loading --------------------------------------------------------

std::optional<std::filesystem::path> PaletteEngine::menuMapURL(std::optional<std::string> language) {
    // With no catalog target there is nothing to name the file after, so there is no location.
    if (!catalogTarget_) return std::nullopt;
    const CatalogTarget target = *catalogTarget_;
    if (!language) {
        // The language comes from the first running instance whose preferences folder is the
        // target's; a running Cubase of another product or version is not asked.
        for (const auto& instance : monitor_->instances()) {
            if (instance.installation.preferencesDirectory(home_) != target.preferencesDirectory) continue;
            language = cubaseLanguageCode(instance);
            break;
        }
    }
    // Without a running Cubase of the target its folder tells, uncached.
    if (!language) language = languageCode(target.preferencesDirectory);
    if (!language) return std::nullopt;
    // The path is built from the lowercased product name, the major version as text and the
    // language code, so a change to any of them points to another file.
    return paths_.menuMap(unicode::lowercased(toString(target.product)), std::to_string(target.majorVersion),
                          *language);
}

void PaletteEngine::loadMenuMap() {
    const auto location = menuMapURL(std::nullopt);
    // Recorded even when there is no location or the load fails, so reloadMenuMapIfNeeded compares
    // against what was last tried, not against what succeeded.
    loadedMenuMapURL_ = location;
    if (location) {
        // The read is capped at MenuMapFile::maxFileBytes; an errorNumber of zero means the bytes
        // arrived.
        const auto file = fileio::readBoundedFile(*location, MenuMapFile::maxFileBytes);
        if (file.errorNumber == 0) {
            try {
                const MenuMapFile map = MenuMapFile::decode(file.data);
                // The decoded map replaces the old paths wholly rather than merging into them.
                menuPaths_.clear();
                for (auto& [key, path] : map.paths()) menuPaths_.insert_or_assign(key, path);
                storedStatus_.menuMap = MenuMapStatus{.mappedCommands = static_cast<std::int64_t>(menuPaths_.size()),
                                                      .totalCommands = map.commandCount,
                                                      .builtAt = map.builtAt};
                rebuildIndexes();
                return;
            } catch (const std::exception&) {
                // An undecodable map is no map.
            }
        }
    }
    // When nothing was loaded before, clearing and rebuilding the indexes would change nothing.
    if (menuPaths_.empty() && !storedStatus_.menuMap) return;
    menuPaths_.clear();
    storedStatus_.menuMap.reset();
    rebuildIndexes();
}

void PaletteEngine::reloadMenuMapIfNeeded() {
    // Both sides are optional paths, so going from no location to no location also counts as
    // unchanged.
    if (menuMapURL(std::nullopt) == loadedMenuMapURL_) return;
    loadMenuMap();
}

// --- Building --------------------------------------------------------------------

Task<MenuMapStatus> PaletteEngine::buildMenuMap() { return buildMenuMapHolding(weak_from_this()); }

Task<MenuMapStatus> PaletteEngine::buildMenuMapHolding(std::weak_ptr<PaletteEngine> weak) {
    std::optional<SharedTask<void>> loading;
    // A catalog load in progress is awaited first, so the emptiness check and the matching below
    // see the loaded catalog.
    if (auto self = weak.lock()) loading = self->catalogLoad_;
    if (loading) co_await *loading;

    std::int32_t pid = 0;
    std::filesystem::path location;
    MenuPathMatcher::MenuHints hints;
    std::optional<Task<std::vector<MenuEntry>>> walking;
    {
        // The strong reference lives only inside this block, so the engine is not held during the
        // menu walk.
        auto self = weak.lock();
        if (!self) throw TaskCancelled();
        const auto& instances = self->monitor_->instances();
        if (instances.empty()) throw EngineError::cubaseNotRunning();
        if (instances.size() > 1) throw PaletteError(PaletteErrorCode::multipleInstances);
        if (!self->system_->isAccessibilityTrusted()) throw EngineError::accessibilityNotGranted();
        if (self->monitor_->isPaletteVisible()) throw EngineError::paletteVisible();
        const auto& transport = self->context_.transport;
        if (!transport) throw EngineError::transportUnknown();
        if (transport->isPlaying || transport->isRecording) throw EngineError::transportRunning();
        // The checks above leave exactly one instance.
        const CubaseInstance instance = instances.front();
        const auto code = self->cubaseLanguageCode(instance);
        const CubaseUITable* table = code ? CubaseUITable::forLanguage(*code) : nullptr;
        if (!table) throw EngineError::languageNotSupported(code);
        if (self->catalog_->commands.empty()) throw EngineError::noCatalog();
        const auto url = self->menuMapURL(code);
        if (!url) throw EngineError::noCatalog();
        location = *url;
        hints = table->menuHints;
        pid = instance.pid;
        // The walk is started while the engine is locked, but it is awaited only after the lock is
        // released.
        walking = self->accessibility_->walkMenuBar(pid, menuWalkPause, false);
    }
    const std::vector<MenuEntry> entries = co_await std::move(*walking);

    std::vector<Command> commands;
    Date builtAt;
    std::optional<SharedTask<std::map<CommandKey, MenuPath>>> writing;
    {
        auto self = weak.lock();
        if (!self) throw TaskCancelled();
        // A catalog applied during the walk is the one matched.
        commands = self->catalog_->commands;
        builtAt = self->wallNow();
        // The worker gets copies of everything it needs and never touches the engine; it matches,
        // then writes the file atomically with owner-only permissions, 0600.
        writing = runOn(self->worker(), [commands, entries, hints = std::move(hints), builtAt, location] {
            std::vector<MenuPath> paths;
            paths.reserve(entries.size());
            for (const auto& entry : entries) paths.push_back(entry.path);
            auto matched = MenuPathMatcher::match(commands, paths, hints);
            MenuMapFile file{.builtAt = builtAt, .commandCount = static_cast<std::int64_t>(commands.size()), .entries = {}};
            // The file stores qualified key strings, while menuPaths_ keeps CommandKey values.
            for (const auto& [key, path] : matched) file.entries.insert_or_assign(key.qualified(), path);
            AtomicFile::write(file.encoded(), location, 0600);
            return matched;
        });
    }
    const auto matched = co_await *writing;

    auto self = weak.lock();
    if (!self) throw TaskCancelled();
    self->menuPaths_.clear();
    for (const auto& [key, path] : matched) self->menuPaths_.insert_or_assign(key, path);
    // Setting the location here keeps reloadMenuMapIfNeeded from reading back the file just
    // written.
    self->loadedMenuMapURL_ = location;
    // For example, 800 matched commands out of a 1000-command catalog give mappedCommands 800 and
    // totalCommands 1000.
    const MenuMapStatus status{.mappedCommands = static_cast<std::int64_t>(matched.size()),
                               .totalCommands = static_cast<std::int64_t>(commands.size()),
                               .builtAt = builtAt};
    self->storedStatus_.menuMap = status;
    self->updateStatus();
    self->rebuildIndexes();
    self->notify(EngineChange::catalog());
    co_return status;
}

}  // namespace vexmoor
