#pragma once

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/RegistryChanges.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteServices/Cubase/CubaseInstance.hpp"
#include "PaletteServices/Engine/CatalogTarget.hpp"
#include "PaletteServices/Engine/EngineDependencies.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class UsageStore;

// What the engine does for the `generate` command, done inside the
// command-line tool while the app is not running: pick the Cubase, build
// the catalog from its files (never from the cache), carry macro renames
// into the library and usage files, and on request write and install the
// script, its manifest and the engine-state flag, the same files the app
// writes, under the same registry lock. A part of that work that fails
// without stopping the rest (the catalog cache or a manifest not written)
// is said in the result. Keeps no state between calls; single-threaded.
struct OfflineGenerator {
    // A run that stopped, after parts of it had already failed: what
    // stopped it, and those parts, one sentence each.
    class Stopped : public CLIError {
    public:
        Stopped(const CLIError& error, std::vector<std::string> failures)
            : CLIError(error), failures_(std::move(failures)) {}
        const std::vector<std::string>& failures() const noexcept { return failures_; }

    private:
        std::vector<std::string> failures_;
    };

    AppVariant variant = AppVariant::release;
    AppPaths paths;
    std::filesystem::path home;
    std::shared_ptr<const DirectoryListing> listing;
    // The running Cubase and Nuendo processes, the front-most first.
    std::function<std::vector<CubaseInstance>()> runningCubase;
    // The script template's text; throws EngineError templateMissing when
    // there is none.
    std::function<std::string()> loadTemplate;
    // Writes the installed script; tests refuse writes through it, as the
    // system would for a terminal that may not write to Documents.
    EngineDependencies::FileWriter writeFile;

    // The production value. `resources`: the folder of bundled files that
    // holds the template, when the tool found one.
    static OfflineGenerator live(AppVariant variant, AppPaths paths, std::optional<std::filesystem::path> resources);

    // Reads Cubase's files and the data folder; with `install` writes the
    // script. A failure that stops the run is thrown as a CLIError, as
    // Stopped when parts had failed before it; what was written before it
    // stays. Parts that failed in a run that went on are the result's
    // `failures`.
    CLIGenerateResult generate(bool install, Date now) const;

private:
    using Failures = std::vector<std::string>;

    CLIGenerateResult run(bool install, Date now, Failures& failures) const;
    std::optional<LearningModel> follow(const std::vector<MacroRename>& renames, DocumentStore<Library>& library,
                                        UsageStore& usage, Failures& failures) const;
    void writeScript(const Catalog& catalog, const CatalogTarget& target, const Library& library,
                     const LearningModel& learning, const std::filesystem::path& url, Date now,
                     Failures& failures) const;
    static CLIError cliError(const std::exception_ptr& error);
};

}  // namespace vexmoor
