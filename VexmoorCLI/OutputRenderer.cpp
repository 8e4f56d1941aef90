/*
 * Prints what one command produces through the console: its events as they arrive, then one result
 * or one failure. With --json every value goes out as JSON on standard output. Otherwise
 * HumanOutput turns values into text: results go to standard output, while failures and event
 * lines go to standard error. The progress line is cleared before anything is written, so text
 * never lands on top of it.
 */
#include "VexmoorCLI/OutputRenderer.hpp"

namespace vexmoor {
namespace {

// Each line followed by a line break.
std::string joined(std::span<const std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

OutputRenderer::OutputRenderer(ParsedCommand parsed, std::shared_ptr<Console> console,
                               HumanOutput::KeyCharacter keyCharacter)
    : parsed_(std::move(parsed)), console_(std::move(console)), keyCharacter_(std::move(keyCharacter)) {}

JSONText::Formatting OutputRenderer::formatting() const {
    // Streamed commands, and runs that have already printed an event, get compact JSON so that
    // each value stays on one line.
    return parsed_.streams || hasEvents_ ? JSONText::Formatting::compact : JSONText::Formatting::pretty;
}

void OutputRenderer::event(const JSONValue& value) {
    hasEvents_ = true;
    if (parsed_.json) {
        console_->clearProgressLine();
        // Events are always compact, whatever formatting() would pick, so each event is one line
        // of the stream.
        console_->writeOut(JSONText::encode(value, JSONText::Formatting::compact) + "\n");
        return;
    }
    const auto line = HumanOutput::event(value, parsed_.command);
    // HumanOutput may have no text for an event, and then the event is dropped.
    if (!line) return;
    if (line->kind == HumanOutput::EventLine::Kind::line) {
        console_->clearProgressLine();
        console_->writeErr(line->text + "\n");
    } else if (console_->isInteractive()) {
        console_->showProgress(line->text);
    }
}

void OutputRenderer::success(const JSONValue& value) {
    console_->clearProgressLine();
    if (parsed_.json) {
        console_->writeOut(JSONText::encode(value, formatting()) + "\n");
        return;
    }
    const auto lines = HumanOutput::result(value, parsed_.command, keyCharacter_);
    // If HumanOutput has no text form for this command's result, the value itself is printed as
    // pretty JSON rather than nothing.
    if (!lines) {
        console_->writeOut(JSONText::encode(value, JSONText::Formatting::pretty) + "\n");
        return;
    }
    // A result with no lines prints nothing, not a lone line break.
    if (const std::string text = joined(*lines); !text.empty()) console_->writeOut(text);
}

void OutputRenderer::failure(std::string_view code, std::string_view message, std::span<const std::string> failures) {
    console_->clearProgressLine();
    if (!parsed_.json) {
        console_->writeErr(joined(failures) + std::string(message) + "\n");
        return;
    }
    JSONValue::Object answer{
        {"error", JSONValue::object({{"code", std::string(code)}, {"message", std::string(message)}})}};
    // The "failures" key is left out entirely when there are none.
    if (!failures.empty()) answer.emplace("failures", JSONValue::Array(failures.begin(), failures.end()));
    console_->writeOut(JSONText::encode(JSONValue(std::move(answer)), formatting()) + "\n");
}

void OutputRenderer::failedParts(std::span<const std::string> failures) {
    if (parsed_.json || failures.empty()) return;
    console_->clearProgressLine();
    console_->writeErr(joined(failures));
}

}  // namespace vexmoor
