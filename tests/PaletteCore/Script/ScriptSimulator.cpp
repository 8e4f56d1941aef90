#include "ScriptSimulator.hpp"

#include <cstdio>

namespace vexmoor::test {
namespace {

std::string writeFileIn(const TempDir& dir, const std::string& name, const std::string& contents) {
    writeFile(dir / name, contents);
    return (dir / name).string();
}

HostSimulator::Options optionsFor(const TempDir& dir, const std::string& scriptText, const nlohmann::json& scenario) {
    return {.script = writeFileIn(dir, "Tesk_Vexmoor.js", scriptText),
            .scenario = writeFileIn(dir, "scenario.json", scenario.dump()),
            .idleMs = 0};
}

std::optional<std::vector<std::uint8_t>> bytesOfHex(const std::string& line) {
    if (line.empty() || line.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < line.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(line.c_str() + i, "%2x", &value) != 1) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

}  // namespace

std::string hexLine(const std::vector<std::uint8_t>& frame) {
    std::string out;
    for (std::uint8_t b : frame) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

ScriptTag tag(std::int64_t raw) { return *ScriptTag::fromRawValue(raw); }

std::vector<nlohmann::json> Exchange::recordsOf(std::string_view event) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : records)
        if (r.value("event", "") == event) out.push_back(r);
    return out;
}

std::vector<ScriptMessage> Exchange::tagged(ScriptTag t) const {
    std::vector<ScriptMessage> out;
    for (const auto& m : messages)
        if (m.tag() == t) out.push_back(m);
    return out;
}

ScriptSession::ScriptSession(const std::filesystem::path& node, const std::string& scriptText,
                             const nlohmann::json& scenario)
    : simulator_(node, optionsFor(dir_, scriptText, scenario)) {}

Exchange ScriptSession::exchange(const std::vector<std::string>& lines) {
    for (const auto& line : lines) simulator_.sendLine(line);
    Exchange out;
    for (const auto& line : simulator_.sync()) {
        if (line.starts_with("#")) {
            out.records.push_back(nlohmann::json::parse(line.substr(1)));
            continue;
        }
        const auto frame = bytesOfHex(line);
        if (!frame) {
            out.problems.push_back("unexpected line: " + line);
            continue;
        }
        out.frames.push_back(*frame);
        const auto outcome = assembler_.consume(*frame);
        if (const auto* discarded = outcome.as<ScriptReplyAssembler::Outcome::Discarded>()) {
            out.problems.push_back("reply discarded: " + discarded->reason.description());
        } else if (const auto* message = outcome.as<ScriptReplyAssembler::Outcome::Message>()) {
            const ScriptMessage& m = message->message;
            if (const auto* cancelled = m.as<ScriptMessage::Cancelled>())
                for (ScriptTag dropped : cancelled->dropped) ++settles_[dropped.rawValue()];
            const bool settling = m.kind() == ScriptMessage::Kind::done || m.kind() == ScriptMessage::Kind::error ||
                                  m.kind() == ScriptMessage::Kind::cancelled;
            if (settling && m.tag()) ++settles_[m.tag()->rawValue()];
            out.messages.push_back(m);
        }
    }
    return out;
}

Exchange ScriptSession::request(const ScriptRequest& request, ScriptTag t, int idleTicks) {
    return exchange({hexLine(request.sysex(t)), "!idle " + std::to_string(idleTicks)});
}

}  // namespace vexmoor::test
