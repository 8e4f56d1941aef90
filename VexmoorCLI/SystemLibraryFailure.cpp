#include "VexmoorCLI/SystemLibraryFailure.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/System/Log.hpp"
#include "VexmoorCLI/Console.hpp"
#include "VexmoorCLI/OutputRenderer.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vexmoor::SystemLibraryFailure {
namespace {

Route* current = nullptr;
bool failing = false;

}  // namespace

CLIError error(std::string_view library) {
    return CLIError("systemLibrary",
                    L("vexmoor cannot go on: the system library “%@” cannot be loaded. Reinstall the package that "
                      "provides it.",
                      library));
}

Route::Route(Console& console) : console_(&console), previous_(current) { current = this; }

Route::Route(OutputRenderer& output) : output_(&output), previous_(current) { current = this; }

Route::~Route() { current = previous_; }

void Route::print(const CLIError& failure) const {
    if (output_) {
        output_->failure(failure.code().rawValue, failure.message());
        return;
    }
    console_->clearProgressLine();
    console_->writeErr(failure.message() + "\n");
}

void fail(std::string_view library, std::string_view reason) noexcept {
    int status = rawValue(CLIExitCode::usage);
    // Printing that needs a library that cannot be loaded either ends the
    // tool at once, with the plainest words it has.
    if (failing) {
        constexpr std::string_view plain = "vexmoor: a system library cannot be loaded\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, plain.data(), plain.size());
        std::_Exit(status);
    }
    failing = true;
    try {
        const CLIError failure = error(library);
        status = rawValue(failure.code().exitCode());
        Log("cli").error("system library not loaded: " + std::string(library) + ": " + std::string(reason));
        if (current)
            current->print(failure);
        else
            Console::standard()->writeErr(failure.message() + "\n");
    } catch (...) {
        // Whatever was printed stays; the status still tells.
    }
    // The writers go straight to the descriptors: nothing is left to flush.
    std::_Exit(status);
}

}  // namespace vexmoor::SystemLibraryFailure
