#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/Profile.hpp"

namespace vexmoor {
namespace {

// The bytes of a profile the user picked; a larger file is refused before
// it is read into memory, and a FIFO under the name cannot hold the caller.
std::string readProfileFile(const std::filesystem::path& file) {
    auto contents = fileio::readBoundedFile(file, PaletteEngine::maxProfileBytes);
    if (contents.errorNumber != 0) throw PersistenceError::io("read", file.string(), contents.errorNumber);
    return std::move(contents.data);
}

}  // namespace

void PaletteEngine::exportProfile(const std::filesystem::path& file, bool includeUsage) {
    // The documents in memory: what a read-only store read, and references
    // moved after renames whose save failed, go too.
    Profile profile{.settings = settings(), .library = library(), .macros = macros(), .chains = chains(),
                    .usageEvents = std::nullopt};
    if (includeUsage) {
        usageStore_->flush();
        profile.usageEvents = Profile::load(paths_, true, maxProfileUsageEvents).usageEvents;
    }
    AtomicFile::write(profile.encoded(), file, 0600);
}

void PaletteEngine::importProfile(const std::filesystem::path& file) {
    const Profile profile = Profile::decode(readProfileFile(file));
    const bool carriesUsage = profile.usageEvents.has_value();
    if (carriesUsage && snapshotTimer_) {
        snapshotTimer_->cancel();
        snapshotTimer_.reset();
    }
    std::exception_ptr failure;
    try {
        usageStore_->replacingFiles([&] { profile.install(paths_, maxProfileUsageEvents); });
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever is on disk now, installed or put back.
    settingsStore_ = DocumentStore<Settings>(paths_.settings(), writeFile_);
    libraryStore_ = DocumentStore<Library>(paths_.library(), writeFile_);
    macroStore_ = DocumentStore<MacrosDocument>(paths_.macros(), writeFile_);
    chainStore_ = DocumentStore<ChainsDocument>(paths_.chains(), writeFile_);
    if (carriesUsage) loadLearning();
    updateHotKeys();
    rebuildIndexes();
    notify(EngineChange::settings() | EngineChange::library() | EngineChange::content());
    regenerateInBackgroundIfNeeded();
    if (failure) std::rethrow_exception(failure);
}

void PaletteEngine::clearLearning() {
    ++learningGeneration_;
    if (snapshotTimer_) {
        snapshotTimer_->cancel();
        snapshotTimer_.reset();
    }
    replaceLearning(LearningModel());
    notify(EngineChange::learning());
    usageStore_->clear();
}

}  // namespace vexmoor
