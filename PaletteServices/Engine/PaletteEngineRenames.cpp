#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"

namespace vexmoor {

SharedTask<std::optional<LearningModel>> PaletteEngine::applyMacroRenames(const std::vector<MacroRename>& renames,
                                                                          FailedParts& failed) {
    for (const auto& rename : renames)
        libraryStore_.document().moveReferences(ItemRef::command(rename.from), ItemRef::command(rename.to));
    try {
        libraryStore_.save();
    } catch (const std::exception& error) {
        // The moved references stay in memory until the next save.
        logger_.error(std::string("library not saved after macro renames: ") + error.what());
        failed.push_back(ErrorText::describe(error));
    }
    rebuildIndexes();
    notify(EngineChange::library());
    return moveUsage(renames);
}

SharedTask<std::optional<LearningModel>> PaletteEngine::moveUsage(const std::vector<MacroRename>& renames) {
    UsageStore::ItemMoves moves;
    // Of two renames of one key, the first wins.
    for (const auto& rename : renames) moves.try_emplace(ItemRef::command(rename.from), ItemRef::command(rename.to));
    if (snapshotTimer_) {
        snapshotTimer_->cancel();
        snapshotTimer_.reset();
    }
    const std::int64_t generation = learningGeneration_;
    auto moving = usageStore_->moveItems(std::move(moves));
    auto follow = [](std::weak_ptr<PaletteEngine> weak, std::optional<SharedTask<void>> previous,
                     SharedTask<std::optional<LearningModel>> moving, std::int64_t generation) -> Task<void> {
        // An older learning task ends first, so its model cannot overwrite this one.
        if (previous) co_await *previous;
        std::optional<LearningModel> moved;
        try {
            moved = co_await moving;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception&) {
            // The store logged it; the model in hand stays.
            co_return;
        }
        auto self = weak.lock();
        if (!moved || !self || self->learningGeneration_ != generation) co_return;
        self->replaceLearning(std::move(*moved));
        self->notify(EngineChange::learning());
    };
    learningLoad_ = track(follow(weak_from_this(), learningLoad_, moving, generation));
    return moving;
}

}  // namespace vexmoor
