/*
 * Carries out the command-line generate: it picks a host instance, loads its catalog through
 * CatalogPipeline, carries macro renames into the library and usage files, and, when asked to
 * install, writes the script, its manifest and the engine-state flag. generate wraps run with one
 * Failures list that run, follow and writeScript append to for parts that fail without stopping
 * the run. An exception that stops the run is turned into a CLIError by cliError and, when
 * failures were already gathered, wrapped in Stopped together with them. Each call builds its
 * stores afresh and keeps nothing afterwards.
 */
#include "PaletteServices/Engine/OfflineGenerator.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/SystemWorkspace.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "PaletteServices/Engine/EngineStateDocument.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/Engine/PermissionDenied.hpp"
#include "PaletteServices/Engine/UsageStore.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/System/UserHome.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include <unordered_set>

namespace vexmoor {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view noTargetText = "There is no command catalog yet: open and quit Cubase once.";
constexpr std::string_view noCommandsText =
    "There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml.";
constexpr std::string_view generationFailedText = "The script could not be generated: %@";
constexpr std::string_view documentsDeniedText =
    "The terminal running vexmoor may not write to Documents: allow it in System Settings › Privacy & Security › "
    "Files and Folders, or open Vexmoor and install the script there.";

const CLIErrorCode catalogMissing(PaletteErrorCode::catalogMissing);

CLIError scriptGenerationError(std::string_view detail) {
    return CLIError("scriptGeneration", L(generationFailedText, detail));
}

// The preferences directory is resolved against the given home folder, so the target follows the
// same user the tool runs as.
CatalogTarget targetOf(const CubaseInstance& instance, const fs::path& home) {
    return {
        .product = instance.product(),
        .majorVersion = instance.majorVersion(),
        .version = instance.version(),
        .preferencesDirectory = instance.installation.preferencesDirectory(home),
        .architecture = instance.architecture,
    };
}

// The hosts that announce themselves now, the front-most first.
std::vector<CubaseInstance> runningHosts() {
    // Each call opens its own run loop and X connection, and it uses them only for the two
    // synchronous queries below.
    RunLoop loop;
    SystemWorkspace workspace(loop, X11Connection::open(loop), AnnouncementFolder::defaultPath());
    const auto frontmost = workspace.frontmostApplicationPID();
    std::vector<CubaseInstance> front;
    std::vector<CubaseInstance> others;
    for (const auto& application : workspace.runningApplications()) {
        auto instance = CubaseInstance::recognise(application);
        if (!instance) continue;
        (frontmost && instance->pid == *frontmost ? front : others).push_back(std::move(*instance));
    }
    front.insert(front.end(), others.begin(), others.end());
    return front;
}

}  // namespace

OfflineGenerator OfflineGenerator::live(AppVariant variant, AppPaths paths, std::optional<fs::path> resources) {
    return {
        .variant = variant,
        .paths = std::move(paths),
        .home = currentUserHome(),
        .listing = std::make_shared<FileSystemDirectoryListing>(),
        .runningCubase = runningHosts,
        .loadTemplate = [resources] { return BundledScriptTemplate::load(resources); },
        .writeFile = [](std::string_view data, const fs::path& url,
                        std::uint16_t permissions) { AtomicFile::write(data, url, permissions); },
    };
}

CLIGenerateResult OfflineGenerator::generate(bool install, Date now) const {
    Failures failures;
    try {
        CLIGenerateResult result = run(install, now, failures);
        if (!failures.empty()) result.failures = CatalogPipeline::distinct(std::move(failures));
        return result;
    } catch (...) {
        // With nothing gathered, the exception leaves exactly as it was thrown; otherwise it is
        // converted and carries the failures gathered so far.
        if (failures.empty()) throw;
        throw Stopped(cliError(std::current_exception()), CatalogPipeline::distinct(std::move(failures)));
    }
}

CLIGenerateResult OfflineGenerator::run(bool install, Date now, Failures& failures) const {
    // A running host wins over discovery from the data folder, which is consulted only when no
    // host is running.
    const auto running = runningCubase();
    std::optional<CatalogTarget> target;
    if (!running.empty())
        target = targetOf(running.front(), home);
    else
        target = CatalogTarget::discover(paths, home, *listing);
    if (!target) throw CLIError(catalogMissing, L(noTargetText));

    // The path is computed even without install, but the pipeline receives it only when
    // installing.
    const fs::path scriptURL =
        scriptDirectory(target->product, home, variant) / std::string(scriptFileName(variant));
    const auto build = CatalogPipeline::load(*target, paths, *listing, std::nullopt, true,
                                             install ? std::optional(scriptURL) : std::nullopt, now);
    failures.insert(failures.end(), build.failures.begin(), build.failures.end());

    UsageStore usage(paths);
    std::optional<DocumentStore<Library>> libraryStore;
    std::optional<LearningModel> learned;
    // The library store is opened only when there are renames to carry; the install step below
    // reuses it or opens it itself.
    if (!build.renames.empty()) {
        libraryStore.emplace(paths.library());
        learned = follow(build.renames, *libraryStore, usage, failures);
    }

    // A catalog that is still loading goes on like a finished one; a missing one gives the same
    // error as having no target at all.
    switch (build.state.kind) {
        case CatalogStatus::State::Kind::loading:
        case CatalogStatus::State::Kind::ok:
            break;
        case CatalogStatus::State::Kind::missing:
            throw CLIError(catalogMissing, L(noTargetText));
        case CatalogStatus::State::Kind::failed:
            throw scriptGenerationError(build.state.failureMessage);
    }

    if (install) {
        // Even a catalog in the ok state refuses installation when it holds no commands.
        if (build.catalog.commands.empty()) throw CLIError(catalogMissing, L(noCommandsText));
        if (!libraryStore) libraryStore.emplace(paths.library());
        // The model returned by follow already reflects the moved items, so it is preferred over
        // loading the usage again.
        const LearningModel learning = learned ? std::move(*learned) : usage.loadNow();
        writeScript(build.catalog, *target, libraryStore->document(), learning, scriptURL, now, failures);
    }

    return {
        .commands = static_cast<std::int64_t>(build.catalog.commands.size()),
        .plugins = static_cast<std::int64_t>(build.catalog.plugins.size()),
        .fingerprint = build.catalog.commands.empty() ? std::nullopt : std::optional(build.catalog.fingerprint),
        .installed = install,
        .needsReload = install && !running.empty(),
    };
}

std::optional<LearningModel> OfflineGenerator::follow(const std::vector<MacroRename>& renames,
                                                      DocumentStore<Library>& library, UsageStore& usage,
                                                      Failures& failures) const {
    UsageStore::ItemMoves moves;
    for (const auto& rename : renames) {
        // Of two renames of one key, the earlier wins.
        const auto [move, added] = moves.try_emplace(ItemRef::command(rename.from), ItemRef::command(rename.to));
        // try_emplace keeps the first rename of a key: for a→b followed by a→c the map keeps a→b,
        // and the library's references are moved only for that one.
        if (added) library.document().moveReferences(move->first, move->second);
    }
    // A library that could not be saved does not stop the usage move that follows.
    try {
        library.save();
    } catch (const std::exception& e) {
        CatalogPipeline::logger().error(std::string("library not saved after macro renames: ") + e.what());
        failures.push_back(ErrorText::describe(e));
    }
    try {
        return usage.moveItemsNow(std::move(moves));
    } catch (const std::exception& e) {
        // Logged by the store; the script is then made from the usage as it stands.
        failures.push_back(ErrorText::describe(e));
        return std::nullopt;
    }
}

void OfflineGenerator::writeScript(const Catalog& catalog, const CatalogTarget& target, const Library& library,
                                   const LearningModel& learning, const fs::path& url, Date now,
                                   Failures& failures) const {
    // Commands hidden by the library are left out of the manifest, while the generator receives
    // the full command list together with the hidden set.
    const auto hidden = GeneratedScript::hiddenCommandIDs(catalog, library);
    const auto manifest = GeneratedScript::manifest(GeneratedScript::visibleCommands(catalog, hidden), target, now);
    const auto commandsByKey = GeneratedScript::commandsByKey(catalog);
    // The slot-viewer option is read from the settings file on disk each time a script is written.
    const bool slotViewers = DocumentStore<Settings>(paths.settings()).document().script.slotViewers;

    ScriptGenerator::Script script;
    try {
        const auto templateText = loadTemplate();
        script = ScriptGenerator::generate(templateText, catalog.commands, hidden,
                                           GeneratedScript::hotCommandIDs(learning, commandsByKey), manifest.hash,
                                           variant, ScriptGenerator::Options{.slotViewers = slotViewers});
    } catch (...) {
        // Template and generation errors leave here already worded as a CLIError.
        throw cliError(std::current_exception());
    }
    // A manifest that could not be written is only recorded, and it is written before the script,
    // so a refused script write can leave a new manifest behind.
    if (auto failure = CatalogPipeline::ensure(manifest, paths)) failures.push_back(std::move(*failure));
    try {
        writeFile(script.text, url, 0644);
    } catch (...) {
        throw cliError(std::current_exception());
    }

    try {
        DocumentStore<EngineStateDocument> engineState(EngineStateDocument::url(paths));
        // The flag is written only when it is not set yet, so repeated installs do not rewrite the
        // engine-state file.
        if (!engineState.document().scriptInstalled) engineState.update([](auto& state) { state.scriptInstalled = true; });
    } catch (const std::exception& e) {
        CatalogPipeline::logger().error(std::string("engine state not saved: ") + e.what());
        failures.push_back(ErrorText::describe(e));
    }
}

CLIError OfflineGenerator::cliError(const std::exception_ptr& error) {
    // A refused permission is checked before anything else, so even a generator failure caused by
    // it gets the Documents wording.
    if (isPermissionDenied(error)) return CLIError(CLIErrorCode(PaletteErrorCode::documentsDenied), L(documentsDeniedText));
    try {
        std::rethrow_exception(error);
    } catch (const ScriptGenerator::Failure& failure) {
        CatalogPipeline::logger().error("script not generated: " + failure.description());
        return scriptGenerationError(ErrorText::describe(failure));
    } catch (const CLIError&) {
        // Worded already.
    } catch (const std::exception& other) {
        CatalogPipeline::logger().error(std::string("script not written: ") + other.what());
    } catch (...) {
    }
    // A CLIError passes through as it is; other exceptions are logged above before being
    // converted.
    return ErrorText::cliError(error);
}

}  // namespace vexmoor
