// An error taken as a value is thrown again as a copy of its own: the same
// type, payload and text, in an object that shares nothing with the one
// thrown, not even the message buffer the standard errors share between
// their copies.

#include "PaletteCore/Support/ErrorValue.hpp"

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "support/SameError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>
#include <ios>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

std::error_code errorCode(int number) { return {number, std::generic_category()}; }

struct Case {
    std::string name;
    std::function<void()> raise;
    std::function<void(const std::exception& copy, const std::exception& thrown)> check;
    bool hasOwnText = true;  // bad_alloc's text is a literal
};

template <class E>
Case keeps(std::string name, E error, bool hasOwnText = true) {
    return {std::move(name), [error] { throw error; },
            [](const std::exception& copy, const std::exception& thrown) {
                test::expectSameError(copy, dynamic_cast<const E&>(thrown));
            },
            hasOwnText};
}

// Throws the case's error, takes it as a value and checks what raise()
// throws while the original is still alive.
void expectOwnCopy(const Case& c) {
    try {
        c.raise();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception& thrown) {
        const ErrorValue value = ErrorValue::current();
        for (int round = 0; round < 2; ++round) {
            try {
                value.raise();
                ADD_FAILURE() << "raise() returned";
            } catch (const std::exception& copy) {
                c.check(copy, thrown);
                EXPECT_NE(&copy, &thrown);
                if (c.hasOwnText) {
                    EXPECT_NE(static_cast<const void*>(copy.what()), static_cast<const void*>(thrown.what()))
                        << "the copy shares its text with the original";
                }
            }
        }
    }
}

TEST(ErrorValueTest, RaisesACopyOfItsOwnWithTheTypeAndPayload) {
    const std::vector<Case> cases = {
        keeps("storage", PersistenceError::io("rename", "/data/library.json", ENOSPC)),
        keeps("storage, read-only", PersistenceError::readOnly("/data/usage-events.jsonl")),
        keeps("catalog", CatalogError::malformedXML("Key Commands.xml", 3, "no element found")),
        keeps("engine", EngineError::pluginNotFound("Frequency 2")),
        keeps("engine, no payload", EngineError::noCatalog()),
        keeps("control socket", CLIError(CLIErrorCode::notFound, "No macro “x”.")),
        keeps("decoding", DecodingError(DecodingError::Kind::keyNotFound, "no key", "library.items[2]")),
        keeps("cancelled", TaskCancelled()),
        keeps("broken promise", BrokenPromise()),
        keeps("read", fileio::ReadError("cannot read file", "/data/usage-events.jsonl", errorCode(EISDIR))),
        keeps("filesystem, two paths", fs::filesystem_error("cannot rename", "/a", "/b", errorCode(EXDEV))),
        keeps("filesystem, one path", fs::filesystem_error("cannot create the folder", "/a", errorCode(EACCES))),
        keeps("filesystem, no path", fs::filesystem_error("cannot list", errorCode(EIO))),
        keeps("system", std::system_error(errorCode(EMFILE), "eventfd")),
        keeps("out of range", std::out_of_range("slot 128")),
        keeps("invalid argument", std::invalid_argument("not a number")),
        keeps("logic error", std::logic_error("called from its own queue")),
        keeps("runtime error", std::runtime_error("disk full")),
        keeps("no memory", std::bad_alloc(), false),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOwnCopy(c);
    }
}

TEST(ErrorValueTest, AnErrorOfAnotherTypeKeepsWhatItSays) {
    struct Generic {
        std::string name;
        std::function<void()> raise;
        const std::type_info& type;
        std::string text;
    };
    const std::vector<Generic> cases = {
        {"an unknown std::exception", [] { throw test::ForeignError(); }, typeid(std::runtime_error),
         "a library's own error"},
        {"no std::exception at all", [] { throw 42; }, typeid(std::runtime_error),
         "an exception that is no std::exception"},
        // A type derived from a standard error becomes that error.
        {"a derived system error", [] { throw std::ios_base::failure("stream", errorCode(EIO)); },
         typeid(std::system_error), std::ios_base::failure("stream", errorCode(EIO)).what()},
        {"a derived logic error", [] { throw std::future_error(std::future_errc::no_state); }, typeid(std::logic_error),
         std::future_error(std::future_errc::no_state).what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ErrorValue> value;
        try {
            c.raise();
        } catch (...) {
            value = ErrorValue::current();
        }
        ASSERT_TRUE(value);
        try {
            value->raise();
            ADD_FAILURE() << "raise() returned";
        } catch (const std::exception& copy) {
            EXPECT_EQ(typeid(copy).name(), std::string(c.type.name()));
            EXPECT_EQ(copy.what(), c.text);
        }
    }
}

}  // namespace
}  // namespace vexmoor
