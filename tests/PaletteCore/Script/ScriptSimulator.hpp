#pragma once

#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "support/HostSimulator.hpp"
#include "support/TestSupport.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::test {

// Skips the current test when node.js is not on PATH.
#define VEXMOOR_REQUIRE_NODE(var)                                                              \
    const auto var##Opt = ::vexmoor::test::nodeExecutable();                                   \
    if (!var##Opt)                                                                             \
        GTEST_SKIP() << "node.js is not on PATH: the host simulator tests need it to run the " \
                        "generated script (scripts/bootstrap installs it)";                    \
    const std::filesystem::path& var = *var##Opt

// What came back from the simulator between two syncs.
struct Exchange {
    std::vector<ScriptMessage> messages;
    std::vector<nlohmann::json> records;  // the "#" lines
    std::vector<std::vector<std::uint8_t>> frames;
    // Discarded replies and lines that are neither frames nor records.
    std::vector<std::string> problems;

    std::vector<nlohmann::json> recordsOf(std::string_view event) const;
    // The messages carrying this tag, in arrival order.
    std::vector<ScriptMessage> tagged(ScriptTag tag) const;
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& m : messages)
            if (const T* payload = m.as<T>()) out.push_back(*payload);
        return out;
    }
};

// One simulator running one generated script, with the C++ reply assembler
// on its output: the C++ and the JavaScript side of the protocol meet here.
class ScriptSession {
public:
    ScriptSession(const std::filesystem::path& node, const std::string& scriptText, const nlohmann::json& scenario);

    // Sends the lines, then collects everything up to a sync.
    Exchange exchange(const std::vector<std::string>& lines);
    // A request's frame, as the app encodes it, followed by idle ticks.
    Exchange request(const ScriptRequest& request, ScriptTag tag, int idleTicks = 3);

    // How often each tag was settled (done, error, cancelled, or dropped by
    // a cancel) over the whole session.
    const std::map<std::int64_t, int>& settles() const { return settles_; }

private:
    TempDir dir_;
    HostSimulator simulator_;
    ScriptReplyAssembler assembler_;
    std::map<std::int64_t, int> settles_;
};

std::string hexLine(const std::vector<std::uint8_t>& frame);
ScriptTag tag(std::int64_t raw);

}  // namespace vexmoor::test
