#pragma once

#include "PaletteCore/CLI/CLIError.hpp"

#include <string_view>

namespace vexmoor {

class Console;
class OutputRenderer;

// A system library the tool opens on first use (linux/SystemLibraries.cpp)
// that cannot be loaded: nothing the tool was doing can go on. The failure
// is printed as the tool's own error where the run prints its failures,
// and the process ends with that error's exit status. Single-threaded,
// like the tool.
namespace SystemLibraryFailure {

// The code "systemLibrary" and a sentence naming the library.
CLIError error(std::string_view library);

// While a route lives, fail() prints along it: a command's renderer (JSON
// with --json), or before there is one the console's standard error.
// Routes nest; each restores the one before it.
class Route {
public:
    explicit Route(Console& console);
    explicit Route(OutputRenderer& output);
    ~Route();
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;

    void print(const CLIError& error) const;

private:
    Console* console_ = nullptr;
    OutputRenderer* output_ = nullptr;
    Route* previous_;
};

// Logs the loader's reason, prints error(library) along the current route
// (on standard error without one) and ends the process.
[[noreturn]] void fail(std::string_view library, std::string_view reason) noexcept;

}  // namespace SystemLibraryFailure

}  // namespace vexmoor
