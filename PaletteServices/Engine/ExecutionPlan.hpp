#pragma once

#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Protocol/ScriptContextMessages.hpp"
#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// What running one execution request means inside Cubase: script requests
// and pauses in order, with the flags that pace them. Macros and chains are
// expanded when the plan is made, so the sequence driver sees neither.
struct ExecutionPlan {
    enum class Kind { single, repeated, macro, chain };

    struct Wait {
        std::int64_t milliseconds = 0;  // 0...10000
        friend bool operator==(const Wait&, const Wait&) = default;
    };

    struct Step {
        std::variant<ScriptRequest, Wait> action;
        // Named in failures and when the run stops at the step.
        std::string title;
        // Waits for every earlier answer, and for its own before the next step.
        bool isSequential = false;
        // On the first insertion of a chain a macro inserts: the free insert
        // slots checked before it is sent.
        std::int64_t freeSlotsNeeded = 0;

        const ScriptRequest* request() const { return std::get_if<ScriptRequest>(&action); }
        friend bool operator==(const Step&, const Step&) = default;
    };

    // Limits of a plan.
    static constexpr std::int64_t maxSteps = 10000;
    static constexpr std::int64_t maxMacroDepth = 4;
    static constexpr std::int64_t maxStepTimes = 99;
    static constexpr std::int64_t maxWaitMilliseconds = 10000;

    std::string title;
    Kind kind = Kind::single;
    std::vector<Step> steps;
    // Only chains: every step waits for the one before.
    bool isSequential = false;
    // Open the plug-in's editor once it is inserted.
    bool opensEditor = false;

    friend bool operator==(const ExecutionPlan&, const ExecutionPlan&) = default;
};

// Why a request cannot be planned, with the message ready to show.
class PlanFailure : public std::runtime_error, public Transferable<PlanFailure> {
public:
    PlanFailure(PaletteErrorCode code, std::string text, std::optional<EngineFix> fix = std::nullopt)
        : std::runtime_error(text), code_(code), text_(std::move(text)), fix_(std::move(fix)) {}

    PaletteErrorCode code() const { return code_; }
    const std::string& text() const { return text_; }
    const std::optional<EngineFix>& fix() const { return fix_; }

private:
    PaletteErrorCode code_;
    std::string text_;
    std::optional<EngineFix> fix_;
};

// How many insert slots are missing for `count` plug-ins placed from
// `placement`, given the selected track's slots as the script lists them;
// 0 when there is room or the list says nothing (no slot above 0). Slot 0,
// the instrument slot, never counts.
std::int64_t missingInsertSlots(const std::vector<ScriptSlotList::Slot>& slots, std::int64_t count,
                                PluginPlacement placement);

}  // namespace vexmoor
