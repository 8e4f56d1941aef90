#pragma once

#include "PaletteCore/Model/JSONValue.hpp"
#include "VexmoorCLI/CommandLineParser.hpp"
#include "VexmoorCLI/Console.hpp"
#include "VexmoorCLI/HumanOutput.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vexmoor {

// Prints what one command produces: its events as they come, then its
// result or its failure. Answers and JSON go to standard output; text
// failures, event lines and the progress line to standard error, so that
// a pipe receives only the answer. One per run.
class OutputRenderer {
public:
    OutputRenderer(ParsedCommand parsed, std::shared_ptr<Console> console, HumanOutput::KeyCharacter keyCharacter);

    void event(const JSONValue& value);
    void success(const JSONValue& value);
    // The message alone on standard error, or {"error": {...}} on standard
    // output with --json. After parts of the job had failed, their
    // sentences first on standard error, or {"error": {...}, "failures":
    // [...]} with --json.
    void failure(std::string_view code, std::string_view message, std::span<const std::string> failures = {});
    // The parts of a job that failed while the rest was done, after its
    // result: each sentence on standard error. With --json the result
    // itself lists them, and nothing is printed.
    void failedParts(std::span<const std::string> failures);

    bool hasEvents() const { return hasEvents_; }

private:
    // Compact once events were printed (one JSON value per line), else pretty.
    JSONText::Formatting formatting() const;

    const ParsedCommand parsed_;
    const std::shared_ptr<Console> console_;
    const HumanOutput::KeyCharacter keyCharacter_;
    bool hasEvents_ = false;
};

}  // namespace vexmoor
