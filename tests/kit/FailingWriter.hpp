#pragma once

#include "PaletteServices/Engine/EngineDependencies.hpp"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace vexmoor::test {

// The engine's file writer with refusals the test chooses: tests run as
// root, where the system refuses no write. A refused write throws what
// AtomicFile throws when the system says no (PersistenceError io "open"
// with the errno) and leaves the disk alone; every other write goes
// through AtomicFile.
class FailingWriter {
public:
    struct Attempt {
        std::filesystem::path url;
        std::uint16_t permissions = 0;
        bool refused = false;
    };

    FailingWriter();

    // What the engine is given; it shares this writer's refusals.
    EngineDependencies::FileWriter writer() const;

    // Refuses every write below `folder` (the folder itself included).
    void refuse(std::filesystem::path folder, int errorNumber = EACCES);
    void allowAll();
    std::vector<Attempt> attempts() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor::test
