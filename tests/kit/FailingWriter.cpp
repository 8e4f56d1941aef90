/*
 * Provides a file writer whose refusals the test sets. Handed-out writers and the FailingWriter
 * share one State, so refuse and allowAll also affect writers the engine already holds. Each write
 * checks the refusals and records the attempt under the mutex, then throws or writes through
 * AtomicFile outside the lock.
 */
#include "kit/FailingWriter.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <mutex>
#include <utility>

namespace vexmoor::test {

namespace fs = std::filesystem;

struct FailingWriter::State {
    // Written to off the main thread by the engine's background writes.
    std::mutex mutex;
    // Folder and errno pairs, in the order refuse added them.
    std::vector<std::pair<fs::path, int>> refusals;
    std::vector<Attempt> attempts;
};

namespace {

bool isBelow(const fs::path& file, const fs::path& folder) {
    // Purely lexical, so there is no disk access. Against /h/a, the file /h/a/b gives "b" and
    // counts as below, /h/ab gives "../ab" and does not, and /h/a gives "." and counts. Paths with
    // different roots give an empty result, so they are not below.
    const auto relative = file.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

FailingWriter::FailingWriter() : state_(std::make_shared<State>()) {}

EngineDependencies::FileWriter FailingWriter::writer() const {
    // Capturing the shared state keeps it alive after the FailingWriter is gone.
    return [state = state_](std::string_view data, const fs::path& url, std::uint16_t permissions) {
        int refusal = 0;
        {
            std::lock_guard lock(state->mutex);
            // A later matching refusal overwrites an earlier one, so with overlapping folders the
            // last one added decides the errno.
            for (const auto& [folder, errorNumber] : state->refusals)
                if (isBelow(url, folder)) refusal = errorNumber;
            state->attempts.push_back({url, permissions, refusal != 0});
        }
        if (refusal != 0) throw PersistenceError::io("open", url.string(), refusal);
        AtomicFile::write(data, url, permissions);
    };
}

void FailingWriter::refuse(fs::path folder, int errorNumber) {
    std::lock_guard lock(state_->mutex);
    state_->refusals.emplace_back(std::move(folder), errorNumber);
}

void FailingWriter::allowAll() {
    std::lock_guard lock(state_->mutex);
    state_->refusals.clear();
}

std::vector<FailingWriter::Attempt> FailingWriter::attempts() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy taken under the lock.
    return state_->attempts;
}

}  // namespace vexmoor::test
