/*
 * Checks a user macro for the problems the editor lists and brings step values within the engine's
 * limits. MacroGraph follows nested macros with an iterative depth-first search, noting whether a
 * path loops and listing reachable macros with callees first. Without a loop, SharedAnswers works
 * out each macro's depth and dialog expansion once, in that order. With a loop, BudgetedWalk walks
 * every path as a run would, stopping at the engine's step budget. problems reads the resulting
 * Expansions backward to flag a dialog that something still runs after.
 */
#include "Vexmoor/Settings/MacroValidation.hpp"

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Engine/ExecutionPlan.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"

#include <algorithm>
#include <unordered_map>

namespace vexmoor {

// These asserts tie the editor's depth and step limits to the execution plan's, so the two cannot
// drift apart.
static_assert(MacroValidation::maxDepth == ExecutionPlan::maxMacroDepth);
static_assert(MacroValidation::maxVisitedSteps == ExecutionPlan::maxSteps);

namespace {

using Expansion = MacroValidation::Expansion;

constexpr std::int64_t maxTimes = ExecutionPlan::maxStepTimes;
constexpr std::int64_t maxWait = ExecutionPlan::maxWaitMilliseconds;

// Fixed names for description(), which do not change with the interface's language.
const char* kindName(MacroProblem::Kind kind) {
    switch (kind) {
        case MacroProblem::Kind::emptyName: return "emptyName";
        case MacroProblem::Kind::noSteps: return "noSteps";
        case MacroProblem::Kind::missing: return "missing";
        case MacroProblem::Kind::hidden: return "hidden";
        case MacroProblem::Kind::dialogNotLast: return "dialogNotLast";
        case MacroProblem::Kind::cycle: return "cycle";
        case MacroProblem::Kind::tooDeep: return "tooDeep";
    }
    return "emptyName";
}

// The macro a step runs, or nullptr for any other step.
const UUID* nestedMacro(const MacroStep& step) {
    const auto* item = std::get_if<MacroStep::Item>(&step.value);
    if (!item) return nullptr;
    const auto* macro = item->ref.as<ItemRef::MacroRef>();
    return macro ? &macro->id : nullptr;
}

// Only item steps repeat; any other step counts as a single run.
std::int64_t stepTimes(const MacroStep& step) {
    const auto* item = std::get_if<MacroStep::Item>(&step.value);
    return item ? item->times : 1;
}

// Cubase names the commands that open a dialog with an ellipsis.
bool opensDialog(const CommandKey& key) {
    const std::string_view name = key.name;
    // Both three dots and the single ellipsis character count.
    return name.ends_with("...") || name.ends_with("\u2026");
}

// A step that runs no macro.
Expansion plainExpansion(const MacroStep& step, const ItemLookup& directory) {
    const auto* item = std::get_if<MacroStep::Item>(&step.value);
    // Insertions, slot actions and waits run something and open no dialog.
    if (!item) return {.isEmpty = false};
    if (const CommandKey* key = item->ref.commandKey()) {
        if (!opensDialog(*key)) return {.isEmpty = false};
        std::string title = directory.title(item->ref);
        Expansion result{.isEmpty = false};
        // A dialog command run twice or more also opens its dialog before its last run.
        if (item->times >= 2) result.dialogBeforeEnd = title;
        result.endingDialog = std::move(title);
        return result;
    }
    if (const auto* chain = item->ref.as<ItemRef::ChainRef>()) {
        const PluginChain* found = directory.chain(chain->id);
        // A chain that is gone or has no plug-ins runs nothing, so it does not count as a later
        // step.
        return {.isEmpty = !found || found->uids.empty()};
    }
    return {.isEmpty = false};
}

void append(Expansion& into, const Expansion& next) {
    // Joins two expansions in run order, skipping an empty one. When both run something, the
    // earlier part's dialog-before-end is kept. Failing that, its ending dialog now has more after
    // it, or the later part's is used. The ending dialog becomes the later part's. E.g. A ending
    // with dialog D, followed by a plain command, gives dialogBeforeEnd D and no ending dialog.
    if (next.isEmpty) return;
    if (into.isEmpty) {
        into = next;
        into.isEmpty = false;
        return;
    }
    if (!into.dialogBeforeEnd) into.dialogBeforeEnd = into.endingDialog ? into.endingDialog : next.dialogBeforeEnd;
    into.endingDialog = next.endingDialog;
}

// A repeated macro that ends with a dialog opens it before its last run.
Expansion repeated(Expansion combined, std::int64_t times) {
    // Only an expansion that ends with a dialog and has none earlier gains one; times below 2
    // leave it unchanged.
    if (times >= 2 && !combined.isEmpty && !combined.dialogBeforeEnd && combined.endingDialog)
        combined.dialogBeforeEnd = combined.endingDialog;
    return combined;
}

// The macros reachable from some steps, found in one pass. Macros in
// `sinks` are not entered (they are being expanded already).
struct MacroGraph {
    bool cyclic = false;       // a reachable macro runs one of its callers
    bool reachesSink = false;  // a reachable step runs a macro of `sinks`
    // Each reachable macro under the id it was reached by, callees first.
    std::vector<std::pair<UUID, const UserMacro*>> calleesFirst;

    // open marks a macro on the current path, and done marks one whose steps were all followed.
    // Meeting an open macro again means a loop. Meeting a done one skips it, so a shared callee is
    // listed and counted once.
    MacroGraph(const std::vector<MacroStep>& roots, const std::unordered_set<UUID>& sinks,
               const MacroValidation::MacroLookup& lookup, std::int64_t& visited) {
        enum class Mark { open, done };
        std::unordered_map<UUID, Mark> marks;
        struct Frame {
            UUID id;
            const UserMacro* macro;
            std::size_t next = 0;
        };
        std::vector<Frame> path;
        // Follows one step, opening the macro it runs when that is new.
        const auto follow = [&](const MacroStep& step) {
            // Every step looked at, roots included, is added to the caller's tally.
            ++visited;
            const UUID* id = nestedMacro(step);
            if (!id) return;
            // A sink is recorded as reached but not entered.
            if (sinks.contains(*id)) {
                reachesSink = true;
                return;
            }
            const UserMacro* macro = lookup(*id);
            // A macro the lookup cannot find is not entered and acts as a leaf.
            if (!macro) return;
            const auto [mark, isNew] = marks.try_emplace(*id, Mark::open);
            if (!isNew) {
                if (mark->second == Mark::open) cyclic = true;
                return;
            }
            // An explicit stack replaces recursion, so a long chain of macros stays off the call
            // stack.
            path.push_back({*id, macro});
        };
        for (const MacroStep& root : roots) {
            follow(root);
            while (!path.empty()) {
                // The frame is taken fresh on each pass because follow can push onto path, which
                // may move its frames.
                Frame& frame = path.back();
                if (frame.next < frame.macro->steps.size()) {
                    follow(frame.macro->steps[frame.next++]);
                    continue;
                }
                // A macro is finished only after all its steps were followed, so it lands after
                // every callee, which gives calleesFirst its order.
                marks[frame.id] = Mark::done;
                calleesFirst.emplace_back(frame.id, frame.macro);
                path.pop_back();
            }
        }
    }
};

// Answers for the steps of an acyclic graph: each macro worked out once.
class SharedAnswers {
public:
    // Without a directory only depths are worked out.
    SharedAnswers(const MacroGraph& graph, const std::unordered_set<UUID>& sinks, const ItemLookup* directory)
        : sinks_(sinks), directory_(directory) {
        // Callees come first, so each nested step finds its macro's depth and expansion already
        // stored.
        for (const auto& [id, macro] : graph.calleesFirst) {
            std::int64_t deepest = 0;
            Expansion combined;
            for (const MacroStep& step : macro->steps) {
                deepest = std::max(deepest, depth(step));
                if (directory_) append(combined, expansion(step));
            }
            // A macro's depth is one more than its deepest step: one with plain steps is 1, and
            // one containing it is 2.
            depths_[id] = deepest + 1;
            if (directory_) expansions_[id] = std::move(combined);
        }
    }

    // The depth a step adds: that of the macro it runs, or 0.
    std::int64_t depth(const MacroStep& step) const {
        const UUID* id = nestedMacro(step);
        if (!id) return 0;
        const auto found = depths_.find(*id);
        // Macros outside the graph, such as missing ones or sinks, add no depth.
        return found == depths_.end() ? 0 : found->second;
    }

    Expansion expansion(const MacroStep& step) const {
        const UUID* id = nestedMacro(step);
        // Needs a directory; answers built without one are only asked for depths.
        if (!id) return plainExpansion(step, *directory_);
        // A sink runs nothing here. In problems, reaching the edited macro leaves the depth unset,
        // which reports a cycle.
        if (sinks_.contains(*id)) return {};
        const auto found = expansions_.find(*id);
        if (found == expansions_.end()) return {};
        // The stored expansion is of one run; repeated adjusts it for the step's times.
        return repeated(found->second, stepTimes(step));
    }

private:
    const std::unordered_set<UUID>& sinks_;
    const ItemLookup* directory_;
    std::unordered_map<UUID, std::int64_t> depths_;
    std::unordered_map<UUID, Expansion> expansions_;
};

// Expansion through every path of a graph with a cycle, as a run would
// walk it, until the engine's step budget is spent; what is left unwalked
// then counts as running nothing. The path is a stack of its own, so a long
// chain of macros cannot exhaust the thread's stack.
class BudgetedWalk {
public:
    BudgetedWalk(const ItemLookup& directory, std::int64_t& visited) : directory_(directory), visited_(visited) {}

    Expansion expansion(const MacroStep& step, std::unordered_set<UUID>& expanding) {
        const UUID* id = nestedMacro(step);
        if (!id) return plainExpansion(step, directory_);
        std::vector<Frame> path;
        // A missing macro, one already being expanded, or a spent budget runs nothing.
        if (!enter(step, *id, expanding, path)) return {};
        Expansion result;
        while (!path.empty()) {
            Frame& top = path.back();
            // Once the budget is spent, each open frame is closed with what it gathered so far.
            if (top.next < top.macro->steps.size() && !spent()) {
                const MacroStep& nested = top.macro->steps[top.next++];
                ++walked_;
                ++visited_;
                if (const UUID* child = nestedMacro(nested))
                    enter(nested, *child, expanding, path);  // runs nothing when it cannot be entered
                else
                    append(top.combined, plainExpansion(nested, directory_));
                continue;
            }
            // A finished frame is adjusted for its times and appended to its caller's, or becomes
            // the result when it is the outermost.
            Expansion done = repeated(std::move(top.combined), top.times);
            // Leaving a macro takes it off expanding, so a later sibling may run it again. Only
            // the current path blocks re-entry, which is how loops are cut.
            expanding.erase(top.id);
            path.pop_back();
            if (path.empty())
                result = std::move(done);
            else
                append(path.back().combined, done);
        }
        return result;
    }

private:
    struct Frame {
        const UserMacro* macro;
        UUID id;
        std::int64_t times;
        std::size_t next = 0;
        Expansion combined;
    };

    bool enter(const MacroStep& step, const UUID& id, std::unordered_set<UUID>& expanding, std::vector<Frame>& path) {
        const UserMacro* macro = directory_.macro(id);
        if (!macro || expanding.contains(id) || spent()) return false;
        expanding.insert(id);
        path.push_back({macro, id, stepTimes(step)});
        return true;
    }
    // walked_ lives in the walk object, so reusing one walk for several steps gives them one
    // shared budget.
    bool spent() const { return walked_ >= MacroValidation::maxVisitedSteps; }

    const ItemLookup& directory_;
    std::int64_t& visited_;
    std::int64_t walked_ = 0;
};

MacroValidation::MacroLookup lookupIn(const ItemLookup& directory) {
    // The directory is captured by reference, so the lookup must not outlive it.
    return [&directory](const UUID& id) { return directory.macro(id); };
}

}  // namespace

std::string MacroProblem::text() const {
    switch (kind) {
        case Kind::emptyName: return L("Give the macro a name.");
        case Kind::noSteps: return L("Add at least one step.");
        // %ld takes the 1-based step number and %@ the step's title.
        case Kind::missing: return L("Step %ld: %@ no longer exists.", step, title);
        case Kind::hidden:
            return L("Step %ld: %@ is hidden in Settings \u203A Commands, so the macro does not run.", step, title);
        case Kind::dialogNotLast: return L("Step %ld: %@ opens a dialog, so it can only be the last step.", step, title);
        case Kind::cycle: return L("The macro would run itself through the macros it contains.");
        case Kind::tooDeep: return L("Macros can contain macros only %ld levels deep.", MacroValidation::maxDepth);
    }
    return {};
}

std::string MacroProblem::description() const {
    // Only the kinds tied to one step add the step and title fields.
    CaseText text(kindName(kind));
    if (kind == Kind::missing || kind == Kind::hidden || kind == Kind::dialogNotLast)
        text.add("step", step).add("title", title);
    return text.str();
}

bool MacroValidation::isMissing(const MacroStep& step, const ItemLookup& directory) {
    // Slot actions and waits name nothing stored, so they are never missing.
    return std::visit(Overloaded{
                          [&](const MacroStep::Item& item) { return !directory.exists(item.ref); },
                          [&](const MacroStep::InsertPlugin& plugin) {
                              return !directory.exists(ItemRef::plugin(plugin.uid));
                          },
                          [](const MacroStep::Slot&) { return false; },
                          [](const MacroStep::Wait&) { return false; },
                      },
                      step.value);
}

std::string MacroValidation::title(const MacroStep& step, const ItemLookup& directory) {
    return std::visit(Overloaded{
                          [&](const MacroStep::Item& item) { return directory.title(item.ref); },
                          [&](const MacroStep::InsertPlugin& plugin) {
                              return directory.title(ItemRef::plugin(plugin.uid));
                          },
                          [&](const MacroStep::Slot& slot) {
                              // Slot steps reuse the directory's titles for slot references.
                              return directory.title(ItemRef::slot(slot.action, slot.slot));
                          },
                          [](const MacroStep::Wait& wait) { return L("Wait %ld ms", wait.milliseconds); },
                      },
                      step.value);
}

MacroStep MacroValidation::clamped(MacroStep step) {
    // Item times go into 1 through maxTimes and waits into 0 through maxWait, so a times of 0
    // becomes 1. Slot numbers only get a floor of 0, and a placement's only when slot() holds.
    std::visit(Overloaded{
                   [](MacroStep::Item& item) { item.times = std::clamp<std::int64_t>(item.times, 1, maxTimes); },
                   [](MacroStep::InsertPlugin& plugin) {
                       auto& placement = plugin.placement;
                       if (placement.slot()) placement.slotNumber = std::max<std::int64_t>(placement.slotNumber, 0);
                   },
                   [](MacroStep::Slot& slot) { slot.slot = std::max<std::int64_t>(slot.slot, 0); },
                   [](MacroStep::Wait& wait) {
                       wait.milliseconds = std::clamp<std::int64_t>(wait.milliseconds, 0, maxWait);
                   },
               },
               step.value);
    return step;
}

MacroValidation::Expansion MacroValidation::expansion(const MacroStep& step, const ItemLookup& directory,
                                                      std::unordered_set<UUID>& expanding, Work* work) {
    std::int64_t visited = 0;
    Expansion result;
    const MacroLookup lookup = lookupIn(directory);
    // expanding doubles as the sink set, so a macro the caller is already expanding is not
    // entered.
    const MacroGraph graph({step}, expanding, lookup, visited);
    if (!graph.cyclic) {
        result = SharedAnswers(graph, expanding, &directory).expansion(step);
    } else {
        // The walk adds to expanding as it enters macros and removes each one as it leaves.
        result = BudgetedWalk(directory, visited).expansion(step, expanding);
    }
    if (work) work->visitedSteps += visited;
    return result;
}

std::optional<std::int64_t> MacroValidation::depth(const UUID& id, const std::vector<MacroStep>& steps,
                                                   const MacroLookup& macros, Work* work) {
    std::int64_t visited = 0;
    // The macro itself is the only sink: reaching it means it would run itself.
    const std::unordered_set<UUID> path{id};
    const MacroGraph graph(steps, path, macros, visited);
    if (work) work->visitedSteps += visited;
    // nullopt covers both a loop among nested macros and a path back to id.
    if (graph.cyclic || graph.reachesSink) return std::nullopt;
    const SharedAnswers answers(graph, path, nullptr);
    std::int64_t deepest = 0;
    for (const MacroStep& step : steps) deepest = std::max(deepest, answers.depth(step));
    // The +1 counts the macro itself.
    return deepest + 1;
}

std::vector<MacroProblem> MacroValidation::problems(std::string_view name, const std::vector<MacroStep>& steps,
                                                    const UUID& macroID, const ItemLookup& directory,
                                                    const Library& library, Work* work) {
    std::vector<MacroProblem> problems;
    // The name is checked trimmed, so one of only blanks counts as empty.
    if (unicode::trimmedHorizontalWhitespace(name).empty()) problems.push_back(MacroProblem::emptyName());

    if (steps.empty()) problems.push_back(MacroProblem::noSteps());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto number = static_cast<std::int64_t>(i) + 1;
        if (isMissing(steps[i], directory)) {
            problems.push_back(MacroProblem::missing(number, title(steps[i], directory)));
            // A missing step gets no further check of its own.
            continue;
        }
        const auto* item = std::get_if<MacroStep::Item>(&steps[i].value);
        // Only command references can be hidden here.
        if (item && item->ref.kind() == ItemRef::Kind::command && library.isHidden(item->ref))
            problems.push_back(MacroProblem::hidden(number, title(steps[i], directory)));
    }

    // One pass over the nested macros answers both the dialog check and
    // the depth: the edited macro counts as being expanded throughout.
    std::int64_t visited = 0;
    // The edited macro is the sink, so steps reaching it neither loop nor add depth.
    std::unordered_set<UUID> expanding{macroID};
    const MacroLookup lookup = lookupIn(directory);
    const MacroGraph graph(steps, expanding, lookup, visited);
    std::vector<Expansion> expansions;
    expansions.reserve(steps.size());
    std::optional<std::int64_t> depth;
    if (!graph.cyclic) {
        const SharedAnswers answers(graph, expanding, &directory);
        for (const MacroStep& step : steps) expansions.push_back(answers.expansion(step));
        // Reaching the edited macro leaves depth unset, which is reported below as a cycle.
        if (!graph.reachesSink) {
            std::int64_t deepest = 0;
            for (const MacroStep& step : steps) deepest = std::max(deepest, answers.depth(step));
            depth = deepest + 1;
        }
    } else {
        // One run's budget for all the steps together.
        BudgetedWalk walk(directory, visited);
        // Depth stays unset on this branch, so a graph with a loop is reported as a cycle.
        for (const MacroStep& step : steps) expansions.push_back(walk.expansion(step, expanding));
    }
    if (work) work->visitedSteps += visited;

    bool laterRunsSomething = false;
    std::vector<std::optional<std::string>> reports(steps.size());
    // Walks backward, so laterRunsSomething tells whether any later step runs something. A step
    // reports a dialog that opens before its own end, or its ending dialog when a later step still
    // runs. For steps "Save…" then a wait, the wait runs, so "Save…" is reported.
    for (std::size_t i = steps.size(); i-- > 0;) {
        const Expansion& e = expansions[i];
        reports[i] = e.dialogBeforeEnd ? e.dialogBeforeEnd : laterRunsSomething ? e.endingDialog : std::nullopt;
        if (!e.isEmpty) laterRunsSomething = true;
    }
    // Reports are added in step order once the backward pass is done.
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (reports[i]) problems.push_back(MacroProblem::dialogNotLast(static_cast<std::int64_t>(i) + 1, *reports[i]));

    // A macro of plain steps has depth 1 and each level of nesting adds one; anything above
    // maxDepth is too deep.
    if (!depth)
        problems.push_back(MacroProblem::cycle());
    else if (*depth > maxDepth)
        problems.push_back(MacroProblem::tooDeep());
    return problems;
}

}  // namespace vexmoor
