// Work that fails off the main thread hands its error over as a value: the
// awaiter on the main loop catches the same type with the same payload, in
// an object of its own, while the worker releases the one it threw. That
// no object is shared between the two threads is what the ThreadSanitizer
// runs of this program prove; these tests hold what a catcher relies on.

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/DedicatedThreads.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/System/RunOn.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "support/SameError.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace vexmoor {
namespace {

using test::runUntil;

struct Failure {
    std::string name;
    std::function<void()> raise;
    // Checks what the awaiter caught against what the work threw.
    std::function<void(const std::exception& caught)> check;
};

template <class E>
Failure fails(std::string name, E error) {
    return {std::move(name), [error] { throw error; },
            [error](const std::exception& caught) { test::expectSameError(caught, error); }};
}

// The main loop and two ways off it. Destroyed in reverse order: the
// dedicated threads before their loop, as they must be.
struct Threads {
    RunLoop loop;
    SerialQueue queue{"ad.tesk.Vexmoor.errors"};
    DedicatedThreads dedicated{loop};
};

// How work gets off the loop's thread and its result back.
struct Crossing {
    std::string name;
    std::function<SharedTask<int>(Threads& threads, std::function<int()> work)> start;
};

const std::vector<Crossing> crossings = {
    {"serial queue", [](Threads& threads, std::function<int()> work) { return runOn(threads.queue, std::move(work)); }},
    {"dedicated thread",
     [](Threads& threads, std::function<int()> work) { return threads.dedicated.run("errors", std::move(work)); }},
};

Task<void> await(SharedTask<int> task, const Failure& failure, const std::uintptr_t& thrownAt, bool& sameObject,
                 bool& done) {
    try {
        co_await task;
        ADD_FAILURE() << "no error reached the awaiter";
    } catch (const std::exception& error) {
        failure.check(error);
        sameObject = reinterpret_cast<std::uintptr_t>(&error) == thrownAt;
    } catch (...) {
        ADD_FAILURE() << "the awaiter caught no std::exception";
    }
    done = true;
}

// Runs `failure` through `crossing` and checks what the awaiter on the loop
// caught. The work keeps the exception it threw alive until then, so that
// the awaiter's own copy cannot be given its address.
void expectHandedOver(const Crossing& crossing, const Failure& failure) {
    std::uintptr_t thrownAt = 0;
    std::exception_ptr kept;  // released here, after the hand-over
    Threads threads;
    auto task = crossing.start(threads, [&failure, &thrownAt, &kept]() -> int {
        try {
            failure.raise();
        } catch (const std::exception& error) {
            thrownAt = reinterpret_cast<std::uintptr_t>(&error);
            kept = std::current_exception();
            throw;
        }
        return 0;
    });
    bool sameObject = false;
    bool done = false;
    spawn(threads.loop, await(std::move(task), failure, thrownAt, sameObject, done));
    ASSERT_TRUE(runUntil(threads.loop, [&] { return done; }));
    EXPECT_FALSE(sameObject) << "the awaiter caught the worker's own object";
}

TEST(ErrorHandOverTest, ATypedErrorReachesTheAwaiterWithItsTypeAndPayload) {
    const std::vector<Failure> failures = {
        fails("storage", PersistenceError::io("rename", "/data/library.json", ENOSPC)),
        fails("catalog", CatalogError::malformedXML("Key Commands.xml", 3, "no element found")),
        fails("engine", EngineError::pluginNotFound("Frequency 2")),
        fails("control socket", CLIError(CLIErrorCode::notFound, "No macro “x”.")),
        fails("MIDI", MIDITransportError::posix("snd_seq_open", ENOENT)),
        fails("hot key", HotKeyError(HotKeyError::combinationTakenStatus)),
        fails("diagnostic", DiagnosticError::menuItemNotFound({"Edit", "Undo"})),
        fails("read", fileio::ReadError("cannot read file", "/data/usage-events.jsonl",
                                        std::error_code(EISDIR, std::generic_category()))),
        fails("system", std::system_error(std::error_code(EMFILE, std::generic_category()), "eventfd")),
        fails("standard", std::out_of_range("slot 128")),
    };
    for (const auto& crossing : crossings)
        for (const auto& failure : failures) {
            SCOPED_TRACE(crossing.name + ", " + failure.name);
            expectHandedOver(crossing, failure);
        }
}

void expectGeneric(const std::exception& caught, const std::string& text) {
    EXPECT_EQ(typeid(caught).name(), std::string(typeid(std::runtime_error).name()));
    EXPECT_EQ(caught.what(), text);
}

TEST(ErrorHandOverTest, AnUnknownErrorReachesTheAwaiterAsAGenericErrorWithItsText) {
    const std::vector<Failure> failures = {
        {"unknown std::exception", [] { throw test::ForeignError(); },
         [](const std::exception& caught) { expectGeneric(caught, "a library's own error"); }},
        {"no std::exception at all", [] { throw 42; },
         [](const std::exception& caught) { expectGeneric(caught, "an exception that is no std::exception"); }},
    };
    for (const auto& crossing : crossings)
        for (const auto& failure : failures) {
            SCOPED_TRACE(crossing.name + ", " + failure.name);
            expectHandedOver(crossing, failure);
        }
}

}  // namespace
}  // namespace vexmoor
