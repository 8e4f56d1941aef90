/*
 * Drives OutputRenderer through a Console whose writers append to strings, so the exact text on
 * standard output and standard error can be compared. Each test builds a renderer for one command
 * with its json and streams flags, feeds it events, then ends with success or failure.
 */
#include "VexmoorCLI/OutputRenderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

// The writers capture this, so the text lands in the Rig that built the console.
struct Rig {
    std::string out;
    std::string err;
    std::shared_ptr<Console> console;

    // With false the console acts as if not on a terminal, and there progress prints nothing.
    explicit Rig(bool interactive = true)
        : console(std::make_shared<Console>(
              interactive, [this](std::string_view text) { out += text; },
              [this](std::string_view text) { err += text; })) {}

    OutputRenderer renderer(CLICommand command, bool json, bool streams = false) {
        return OutputRenderer(ParsedCommand{.command = command, .json = json, .streams = streams}, console, {});
    }
};

// The kind stays at its default, which the JSON below shows as progress.
JSONValue lagProgress(double elapsed) {
    return JSONValue::encoding(CLILagEvent{.elapsed = elapsed, .duration = 20});
}

TEST(OutputRenderer, TextProgressIsRewrittenInPlaceAndClearedBeforeLines) {
    Rig rig;
    auto output = rig.renderer(CLICommand::diagLag, false, true);
    output.event(lagProgress(1));
    output.event(lagProgress(2));
    output.event(JSONValue::encoding(CLILagEvent{.kind = CLILagEvent::Kind::trackChange, .elapsed = 2.2}));
    output.success(JSONValue::encoding(CLILagResult{.seconds = 20, .thresholdMs = 50}));
    // Each tick starts with a carriage return and an erase-line, so the second overwrites the
    // first; only the track change line ends in a newline.
    EXPECT_EQ(rig.err,
              "\r\x1b[K1 of 20 s · 0 track changes\r\x1b[K2 of 20 s · 0 track changes\r\x1b[KTrack change at 2.2 s.\n");
    // With no reads, each percentile and the maximum print as a question mark.
    EXPECT_EQ(rig.out, "0 reads in 20 s · p50 ? ms · p95 ? ms · p99 ? ms · max ? ms\nStalls of 50 ms or more: 0\n");
}

TEST(OutputRenderer, NoProgressTextWithoutATerminal) {
    Rig rig(false);
    auto output = rig.renderer(CLICommand::diagLag, false, true);
    output.event(lagProgress(1));
    output.failure("timeout", "Vexmoor did not answer in time.");
    EXPECT_EQ(rig.err, "Vexmoor did not answer in time.\n");
    EXPECT_EQ(rig.out, "");
}

TEST(OutputRenderer, JSONIsOneLinePerEventThenCompactOrElsePretty) {
    Rig streaming;
    auto lag = streaming.renderer(CLICommand::diagLag, true, true);
    lag.event(lagProgress(1));
    lag.success(JSONValue::object({{"seconds", 1}}));
    // Keys come out sorted and doubles keep a decimal, so 20 prints as 20.0.
    EXPECT_EQ(streaming.out,
              "{\"duration\":20.0,\"elapsed\":1.0,\"kind\":\"progress\",\"trackChanges\":0}\n{\"seconds\":1}\n");
    EXPECT_EQ(streaming.err, "");

    Rig plain;
    plain.renderer(CLICommand::find, true).failure("notFound", "No “x”.");
    // No event was sent, so the error is pretty-printed.
    EXPECT_EQ(plain.out, "{\n  \"error\": {\n    \"code\": \"notFound\",\n    \"message\": \"No “x”.\"\n  }\n}\n");

    Rig run;
    auto runOutput = run.renderer(CLICommand::run, true);
    runOutput.event(JSONValue::encoding(CLISequenceEvent{.title = "A", .step = 1, .total = 2}));
    runOutput.failure("cancelled", "Stopped.");
    // Streams is off here, yet after an event line the error is compact too.
    EXPECT_EQ(run.out, "{\"step\":1,\"title\":\"A\",\"total\":2}\n{\"error\":{\"code\":\"cancelled\",\"message\":\"Stopped.\"}}\n");
}

// The parts of a job that failed are said in words: on standard error in
// text, in the one JSON answer with --json.
TEST(OutputRenderer, PartsThatFailedAreSaidInEitherForm) {
    const std::vector<std::string> failures = {"The cache was not saved.", "The record was not saved."};

    Rig text;
    auto textOutput = text.renderer(CLICommand::generate, false);
    textOutput.failedParts(failures);
    textOutput.failure("documentsDenied", "Documents refused.", failures);
    // Each part appears twice: once from failedParts, then again from failure before its message.
    EXPECT_EQ(text.err, "The cache was not saved.\nThe record was not saved.\n"
                        "The cache was not saved.\nThe record was not saved.\nDocuments refused.\n");
    EXPECT_EQ(text.out, "");

    Rig json;
    auto jsonOutput = json.renderer(CLICommand::generate, true);
    jsonOutput.failedParts(failures);
    EXPECT_EQ(json.out, "") << "the result lists them";
    // A pointer and a count of one pass only the first part.
    jsonOutput.failure("documentsDenied", "Documents refused.", {failures.data(), 1});
    EXPECT_EQ(json.out, "{\n  \"error\": {\n    \"code\": \"documentsDenied\",\n    \"message\": \"Documents "
                        "refused.\"\n  },\n  \"failures\": [\n    \"The cache was not saved.\"\n  ]\n}\n");
    EXPECT_EQ(json.err, "");
}

TEST(OutputRenderer, AResultOfAnotherShapeIsPrintedAsJSON) {
    Rig rig;
    rig.renderer(CLICommand::status, false).success(JSONValue::object({{"connection", 3}}));
    // A result with no text form is printed as pretty JSON even without --json; a null result
    // prints nothing.
    EXPECT_EQ(rig.out, "{\n  \"connection\": 3\n}\n");
    Rig quiet;
    quiet.renderer(CLICommand::show, false).success(JSONValue(nullptr));
    EXPECT_EQ(quiet.out, "");
}

}  // namespace
}  // namespace vexmoor
