#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/Engine/OfflineGenerator.hpp"
#include "PaletteServices/IPC/CLIClientError.hpp"
#include "VexmoorCLI/CommandLineParser.hpp"
#include "VexmoorCLI/Console.hpp"
#include "VexmoorCLI/HumanOutput.hpp"
#include "VexmoorCLI/OutputRenderer.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace vexmoor {

// The tool's driver: parses the words, holds one exchange with the running
// app over its control socket (connect, check the build, one request with
// id 1, its events, then its answer) and decides the exit status. Without
// the app, `find` and `generate` run here. Single-threaded and blocking.
struct PaletteCLI {
    std::shared_ptr<Console> console;
    AppPaths paths;
    // The tool's build; without one only the protocol version is compared.
    std::optional<std::string> build;
    OfflineGenerator generator;
    HumanOutput::KeyCharacter keyCharacter;
    // Whether an app holds its instance lock, and with it the data folder:
    // one that is starting, whose socket is about to appear, or one that
    // runs without its socket.
    std::function<bool()> isAppHoldingLock;
    // How long to wait for the socket of an app that holds its lock.
    std::chrono::milliseconds startupWait{2000};
    std::function<Date()> now;

    // The words without the program name.
    CLIExitCode run(std::span<const std::string> words) const;

    // The code and the user's sentence of a client failure.
    static std::pair<std::string, std::string> describe(const CLIClientError& error);

private:
    CLIExitCode perform(const ParsedCommand& parsed) const;
    // The exchange with the app, or the work done here without it.
    CLIExitCode exchange(const ParsedCommand& parsed, OutputRenderer& output) const;
    // The app holds the data folder but serves no socket: find reads the
    // data folder here, every other command fails with why.
    CLIExitCode withoutSocket(const ParsedCommand& parsed, OutputRenderer& output) const;
    // `appWithoutSocket`: the sentence of an app that runs without its
    // socket, shown in place of "not running".
    CLIExitCode findOffline(const ParsedCommand& parsed, OutputRenderer& output,
                            const std::optional<std::string>& appWithoutSocket = std::nullopt) const;
    CLIExitCode generateOffline(const ParsedCommand& parsed, OutputRenderer& output) const;
    // The answer of a generate, here or from the app, then each part of it
    // that failed: ok, or incomplete when any did.
    CLIExitCode generated(const JSONValue& result, OutputRenderer& output) const;
    CLIExitCode fail(OutputRenderer& output, const CLIError& error) const;
};

// True while some process holds the flock lock of `lockFile`, read from
// /proc/locks: probing by locking would make a starting app see a second
// instance.
bool isFileLockHeld(const std::filesystem::path& lockFile);

}  // namespace vexmoor
