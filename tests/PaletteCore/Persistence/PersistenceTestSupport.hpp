#pragma once

#include "PaletteCore/Persistence/PersistenceError.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace vexmoor::test {

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

inline ino_t inodeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// The names in a folder, hidden ones included.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The io error that `body` throws; fails the test when it throws none.
inline PersistenceError::IO ioErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const PersistenceError& e) {
        if (auto io = e.as<PersistenceError::IO>()) return *io;
        ADD_FAILURE() << "not an io error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

// The path of the readOnly error that `body` throws; empty when it throws
// none (the test then fails).
inline std::string readOnlyPathOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const PersistenceError& e) {
        if (auto readOnly = e.as<PersistenceError::ReadOnly>()) return readOnly->path;
        ADD_FAILURE() << "not a read-only error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

// Runs `body` in a child and hands back what it threw as a PersistenceError
// io, encoded through the exit status: 0 when nothing was thrown, 1 for io
// with the expected operation and error number, 2 otherwise.
inline int childExpectingIO(const std::function<void()>& body, const std::string& operation, int errorNumber) {
    ChildProcess child([&] {
        try {
            body();
            return 0;
        } catch (const PersistenceError& e) {
            auto io = e.as<PersistenceError::IO>();
            return io && io->operation == operation && io->errorNumber == errorNumber ? 1 : 2;
        }
    });
    return child.wait();
}

}  // namespace vexmoor::test
