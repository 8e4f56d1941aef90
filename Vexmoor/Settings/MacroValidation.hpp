#pragma once

#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexmoor {

class ItemLookup;
struct Library;

// One thing wrong with a macro under edit, with the words that say so.
struct MacroProblem {
    enum class Kind { emptyName, noSteps, missing, hidden, dialogNotLast, cycle, tooDeep };

    Kind kind = Kind::emptyName;
    std::int64_t step = 0;  // 1-based; missing, hidden and dialogNotLast only
    std::string title;      // the step's title; the same three only

    static MacroProblem emptyName() { return {Kind::emptyName, 0, {}}; }
    static MacroProblem noSteps() { return {Kind::noSteps, 0, {}}; }
    static MacroProblem missing(std::int64_t step, std::string title) { return {Kind::missing, step, std::move(title)}; }
    static MacroProblem hidden(std::int64_t step, std::string title) { return {Kind::hidden, step, std::move(title)}; }
    static MacroProblem dialogNotLast(std::int64_t step, std::string title) {
        return {Kind::dialogNotLast, step, std::move(title)};
    }
    static MacroProblem cycle() { return {Kind::cycle, 0, {}}; }
    static MacroProblem tooDeep() { return {Kind::tooDeep, 0, {}}; }

    // The localized message.
    std::string text() const;
    // The case with its payload: `missing(step: 2, title: "Undo")`.
    std::string description() const;

    friend bool operator==(const MacroProblem&, const MacroProblem&) = default;
};

// The checks of a macro under edit and the normalisation of edited step
// values. Pure functions over values.
//
// Nested macros are walked once each: a first linear pass looks for a
// cycle; without one, each macro's depth and expansion is worked out once
// however many paths share it; with one, the walk counts the steps it
// visits and stops at the engine's own budget, so no macro graph costs more
// than a run of the macro would.
struct MacroValidation {
    // Levels of nesting a macro may have, itself included; steps one run may
    // visit. Both as the engine runs macros.
    static constexpr std::int64_t maxDepth = 4;
    static constexpr std::int64_t maxVisitedSteps = 10000;

    // What one step amounts to as far as dialogs go.
    struct Expansion {
        bool isEmpty = true;                         // runs nothing at all
        std::optional<std::string> dialogBeforeEnd;  // a dialog followed by more of the step's work
        std::optional<std::string> endingDialog;     // the dialog the step's work ends with

        friend bool operator==(const Expansion&, const Expansion&) = default;
    };

    // How much walking a check took: steps of nested macros visited.
    struct Work {
        std::int64_t visitedSteps = 0;
    };

    using MacroLookup = std::function<const UserMacro*(const UUID&)>;

    // In this order: emptyName; noSteps, or missing / hidden per step;
    // dialogNotLast per step; cycle or tooDeep. Empty means valid.
    static std::vector<MacroProblem> problems(std::string_view name, const std::vector<MacroStep>& steps,
                                              const UUID& macroID, const ItemLookup& directory,
                                              const Library& library, Work* work = nullptr);

    static bool isMissing(const MacroStep& step, const ItemLookup& directory);
    static std::string title(const MacroStep& step, const ItemLookup& directory);
    // Times 1...99, waits 0...10000 ms, slots not below 0.
    static MacroStep clamped(MacroStep step);

    // `expanding` holds the macros being expanded on the current path (they
    // count as running nothing); it is the same again on return.
    static Expansion expansion(const MacroStep& step, const ItemLookup& directory,
                               std::unordered_set<UUID>& expanding, Work* work = nullptr);

    // 1 plus the deepest nesting below; none when a macro reachable from
    // `steps` runs one of its callers. Absent macros count as nothing.
    static std::optional<std::int64_t> depth(const UUID& id, const std::vector<MacroStep>& steps,
                                             const MacroLookup& macros, Work* work = nullptr);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::MacroProblem, p, p.kind, p.step, p.title);
