// Macro validation: the problem texts, each check and its order, clamping,
// and bounded work over nested macros that share sub-macros.
#include "PaletteCore/Persistence/Library.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"
#include "support/FakeItemLookup.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vexmoor {

// Google Test finds this PrintTo overload by argument-dependent lookup in the problem's namespace.
// A failed comparison then prints each problem's description, such as missing(step: 2, title:
// "Undo"), instead of raw bytes.
void PrintTo(const MacroProblem& problem, std::ostream* out) { *out << problem.description(); }

namespace {

using testing::FakeItemLookup;
using ProblemKind = MacroProblem::Kind;

// Builds a step that runs a command, named by category and title, a number of times. Nothing is
// checked or clamped here, so a test can pass 0 or 250 and see what clamped() does with it.
MacroStep validationCommand(std::string category, std::string name, std::int64_t times = 1) {
    return MacroStep::item(ItemRef::command(std::move(category), std::move(name)), times);
}
// The id does not have to be in the directory. A step naming an unknown id is how tests get a
// "Deleted macro" problem.
MacroStep validationMacro(const UUID& id, std::int64_t times = 1) { return MacroStep::item(ItemRef::macro(id), times); }

// A catalog with plain commands, two dialog commands (both ellipsis forms)
// and an empty and a full chain.
struct ValidationFixture {
    // Command, chain and macro references are resolved against this lookup. Macros that tests add
    // later through addMacro or directory.add are seen by every later check.
    FakeItemLookup directory;
    // Only its hidden entries matter to these checks. Tests push to library.hidden or replace it
    // between checks.
    Library library;
    // The empty chain holds no plug-ins, so a step running it counts as running nothing. The full
    // chain holds one plug-in, so a step running it counts as a step that follows a dialog.
    UUID emptyChain = UUID::random(), fullChain = UUID::random();
    // Passed to problems() as the id of the macro being edited. Any path that reaches this id is a
    // cycle. The constructor never adds it to the directory.
    UUID edited = UUID::random();

    // Command 3 ends in three dots and command 4 in the single ellipsis character. The checks
    // treat both as dialogs and report the titles without the ellipsis, as "Export Audio Mixdown"
    // and "Save As".
    ValidationFixture() {
        directory.add(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
        directory.add(Command::make(2, {"Edit", "Redo"}, "Redo", {}));
        directory.add(Command::make(3, {"File", "Export Audio Mixdown..."}, "Export Audio Mixdown", {}));
        directory.add(Command::make(4, {"File", "Save As\u2026"}, "Save As", {}));
        directory.add(PluginChain{emptyChain, "Nothing", {}});
        directory.add(PluginChain{fullChain, "Vocal", {"ABC"}});
    }
    MacroStep undo(std::int64_t times = 1) const { return validationCommand("Edit", "Undo", times); }
    MacroStep exportDialog(std::int64_t times = 1) const {
        return validationCommand("File", "Export Audio Mixdown...", times);
    }
    MacroStep saveAsDialog(std::int64_t times = 1) const { return validationCommand("File", "Save As\u2026", times); }
    // Adds the macro to the fixture's own directory under a fresh random id, so every later
    // check() in the same test can resolve it.
    UUID addMacro(std::string name, std::vector<MacroStep> steps) {
        const UUID id = UUID::random();
        directory.add(UserMacro{id, std::move(name), std::move(steps)});
        return id;
    }
    // The default name "Macro" is not blank. An emptyName problem therefore appears only when a
    // test passes a blank name itself.
    std::vector<MacroProblem> check(const std::vector<MacroStep>& steps, std::string name = "Macro") const {
        return MacroValidation::problems(name, steps, edited, directory, library);
    }
};

// Each factory's user-facing text and its debug description. The step numbers are reported exactly
// as given, and all of these examples are 1-based.
TEST(MacroValidationTest, ProblemTexts) {
    const struct {
        MacroProblem problem;
        const char* text;
        const char* description;
    } cases[] = {
        {MacroProblem::emptyName(), "Give the macro a name.", "emptyName"},
        {MacroProblem::noSteps(), "Add at least one step.", "noSteps"},
        {MacroProblem::missing(2, "Undo"), "Step 2: Undo no longer exists.", "missing(step: 2, title: \"Undo\")"},
        {MacroProblem::hidden(3, "Redo"),
         "Step 3: Redo is hidden in Settings \u203A Commands, so the macro does not run.",
         "hidden(step: 3, title: \"Redo\")"},
        {MacroProblem::dialogNotLast(1, "Export"), "Step 1: Export opens a dialog, so it can only be the last step.",
         "dialogNotLast(step: 1, title: \"Export\")"},
        {MacroProblem::cycle(), "The macro would run itself through the macros it contains.", "cycle"},
        {MacroProblem::tooDeep(), "Macros can contain macros only 4 levels deep.", "tooDeep"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.problem.text(), c.text);
        EXPECT_EQ(c.problem.description(), c.description);
    }
}

TEST(MacroValidationTest, NameStepsMissingAndHidden) {
    ValidationFixture f;
    // Space, tab and no-break space all count as blank. The expected vector also fixes the order:
    // emptyName comes before noSteps.
    EXPECT_EQ(f.check({}, " \t\u00A0"), (std::vector{MacroProblem::emptyName(), MacroProblem::noSteps()}));
    // A line break is no horizontal blank: the name is not empty.
    EXPECT_EQ(f.check({}, "\n"), std::vector{MacroProblem::noSteps()});

    // Hiding the whole Edit category makes Undo hidden even though it is still in the catalog.
    // "Gone Away" is also under Edit but is reported only as missing.
    f.library.hidden.push_back(Library::HiddenEntry::category("Edit"));
    const UUID gone = UUID::random();
    // Step numbers count every step, including those with no problem. Slot and wait steps are
    // never reported. Unknown chain and macro ids get the stock titles "Deleted chain" and
    // "Deleted macro". A missing plug-in is titled by its own id.
    const auto problems = f.check({
        validationCommand("Edit", "Gone Away"),  // left the catalog: missing, never hidden
        f.undo(),                                // its category is hidden
        MacroStep::item(ItemRef::chain(gone), 1),
        MacroStep::item(ItemRef::macro(gone), 1),
        MacroStep::plugin("NOPE", PluginPlacement::afterLast()),
        MacroStep::slot(SlotAction::clear, 3),
        MacroStep::wait(100),
    });
    EXPECT_EQ(problems, (std::vector{
                            MacroProblem::missing(1, "Gone Away"),
                            MacroProblem::hidden(2, "Undo"),
                            MacroProblem::missing(3, "Deleted chain"),
                            MacroProblem::missing(4, "Deleted macro"),
                            MacroProblem::missing(5, "NOPE"),
                        }));

    // Only commands are ever reported hidden.
    f.library.hidden = {Library::HiddenEntry::item(ItemRef::chain(f.fullChain)),
                        Library::HiddenEntry::item(ItemRef::command("Edit", "Redo"))};
    // The hidden chain passes without a problem. Only the hidden Redo, which is step 2, is
    // reported.
    EXPECT_EQ(f.check({MacroStep::item(ItemRef::chain(f.fullChain), 1), validationCommand("Edit", "Redo")}),
              std::vector{MacroProblem::hidden(2, "Redo")});
}

// A dialog step is reported when anything that runs comes after it. That includes a repeat of the
// same step, a wait of 0 ms, a full chain, or more steps inside the same nested macro. Steps that
// expand to nothing do not count as following.
TEST(MacroValidationTest, DialogsMayOnlyComeLast) {
    ValidationFixture f;
    const UUID goneChain = UUID::random(), goneMacro = UUID::random();
    // "Bounce" ends in the export dialog. The nested cases below use it to show that an inner
    // dialog is reported at the index of the outer step, with the inner command's title.
    const UUID endsInDialog = f.addMacro("Bounce", {f.undo(), f.exportDialog()});
    // This macro runs only the empty chain, so after expansion it contributes no steps and cannot
    // follow a dialog.
    const UUID runsNothing = f.addMacro("Idle", {MacroStep::item(ItemRef::chain(f.emptyChain), 1)});
    const struct {
        const char* name;
        std::vector<MacroStep> steps;
        std::vector<MacroProblem> problems;
    } cases[] = {
        {"dialog then plain", {f.exportDialog(), f.undo()}, {MacroProblem::dialogNotLast(1, "Export Audio Mixdown")}},
        {"plain then dialog", {f.undo(), f.exportDialog()}, {}},
        {"ellipsis character", {f.saveAsDialog(), f.undo()}, {MacroProblem::dialogNotLast(1, "Save As")}},
        {"last, repeated", {f.undo(), f.exportDialog(3)}, {MacroProblem::dialogNotLast(2, "Export Audio Mixdown")}},
        {"last, once", {f.undo(), f.exportDialog(1)}, {}},
        {"followed by steps that run nothing",
         {f.exportDialog(), MacroStep::item(ItemRef::chain(f.emptyChain), 1), validationMacro(runsNothing)},
         {}},
        {"followed by a deleted chain and macro",
         {f.exportDialog(), MacroStep::item(ItemRef::chain(goneChain), 1), validationMacro(goneMacro)},
         {MacroProblem::missing(2, "Deleted chain"), MacroProblem::missing(3, "Deleted macro")}},
        {"followed by a full chain",
         {f.exportDialog(), MacroStep::item(ItemRef::chain(f.fullChain), 1)},
         {MacroProblem::dialogNotLast(1, "Export Audio Mixdown")}},
        {"followed by a wait", {f.exportDialog(), MacroStep::wait(0)}, {MacroProblem::dialogNotLast(1, "Export Audio Mixdown")}},
        {"nested dialog last", {f.undo(), validationMacro(endsInDialog)}, {}},
        {"nested dialog followed", {validationMacro(endsInDialog), f.undo()},
         {MacroProblem::dialogNotLast(1, "Export Audio Mixdown")}},
        {"nested dialog repeated", {validationMacro(endsInDialog, 2)},
         {MacroProblem::dialogNotLast(1, "Export Audio Mixdown")}},
        {"two dialogs, each reported", {f.exportDialog(), f.saveAsDialog(), f.undo()},
         {MacroProblem::dialogNotLast(1, "Export Audio Mixdown"), MacroProblem::dialogNotLast(2, "Save As")}},
    };
    // The case name is streamed into any failure so the message shows which row of the table
    // disagreed.
    for (const auto& c : cases) EXPECT_EQ(f.check(c.steps), c.problems) << c.name;

    // A dialog inside a nested macro that more of that macro follows is
    // reported even when the nested step comes last.
    const UUID dialogInside = f.addMacro("Inside", {f.saveAsDialog(), f.undo()});
    // The outer macro has a single step, yet Save As is reported at step 1, because inside
    // "Inside" the Undo step follows the dialog.
    EXPECT_EQ(f.check({validationMacro(dialogInside)}), std::vector{MacroProblem::dialogNotLast(1, "Save As")});
}

TEST(MacroValidationTest, CyclesAndDepth) {
    ValidationFixture f;
    // A new macro is not in the directory yet: its own step is missing too.
    EXPECT_EQ(f.check({validationMacro(f.edited)}),
              (std::vector{MacroProblem::missing(1, "Deleted macro"), MacroProblem::cycle()}));
    // Once a saved version exists, the self-reference resolves, so only the cycle is left. The
    // check walks the steps passed in, not the saved {Undo}.
    f.directory.add(UserMacro{f.edited, "Saved", {f.undo()}});
    EXPECT_EQ(f.check({f.undo(), validationMacro(f.edited)}), std::vector{MacroProblem::cycle()});

    // edited → a → b → c: four levels, allowed; one more is too deep.
    const UUID c = f.addMacro("C", {f.undo()});
    // Each macro wraps the one below it. Counting the edited macro as level 1 gives a=2, b=3 and
    // c=4.
    const UUID b = f.addMacro("B", {validationMacro(c)});
    const UUID a = f.addMacro("A", {validationMacro(b)});
    EXPECT_EQ(f.check({validationMacro(a)}), std::vector<MacroProblem>{});
    // Top makes the chain edited → top → a → b → c, which is five levels, one past the limit of 4.
    const UUID top = f.addMacro("Top", {validationMacro(a)});
    EXPECT_EQ(f.check({validationMacro(top)}), std::vector{MacroProblem::tooDeep()});

    // Used twice in different branches: no cycle.
    const UUID shared = f.addMacro("Shared", {f.undo()});
    const UUID left = f.addMacro("Left", {validationMacro(shared)});
    // Shared is reached both directly and through Left. Only ids on the current path count as a
    // cycle, so reaching the same macro on two branches is allowed.
    EXPECT_EQ(f.check({validationMacro(left), validationMacro(shared)}), std::vector<MacroProblem>{});

    // A cycle among the nested macros, the edited one not part of it; a
    // saved version of the edited macro does not count, its edited steps do.
    UUID x = UUID::random(), y = UUID::random();
    f.directory.add(UserMacro{x, "X", {validationMacro(y)}});
    f.directory.add(UserMacro{y, "Y", {validationMacro(x)}});
    // X and Y run each other, and the edited macro only enters that loop. That is still reported
    // as a cycle.
    EXPECT_EQ(f.check({validationMacro(x)}), std::vector{MacroProblem::cycle()});
    const UUID edited = f.edited;
    f.edited = x;  // its saved version runs Y, which runs it
    // With edited set to X, the edited steps are just Undo, so neither saved X nor Y is walked and
    // no cycle is found.
    EXPECT_EQ(f.check({f.undo()}), std::vector<MacroProblem>{});
    f.edited = edited;

    // The public depth over a lookup.
    const auto lookup = [&](const UUID& id) { return f.directory.macro(id); };
    // A macro with no macro steps has depth 1, which is itself.
    EXPECT_EQ(MacroValidation::depth(UUID::random(), {f.undo()}, lookup), 1);
    // c gives 1, b 2, a 3 and top 4. The root then adds 1 to the deeper branch, which gives 5. The
    // direct c branch would give only 2.
    EXPECT_EQ(MacroValidation::depth(UUID::random(), {validationMacro(top), validationMacro(c)}, lookup), 5);
    // An id that does not resolve is skipped rather than treated as an error, so the depth stays
    // 1.
    EXPECT_EQ(MacroValidation::depth(UUID::random(), {validationMacro(UUID::random())}, lookup), 1);
    // With c as the root id, the path top → a → b → c comes back to the root, so there is no
    // depth.
    EXPECT_EQ(MacroValidation::depth(c, {validationMacro(top)}, lookup), std::nullopt);
}

// Expected ranges: times between 1 and 99, waits between 0 and 10000 ms, and slot indices no lower
// than 0. ifEmpty(300) passes unchanged, so plug-in slots get no upper bound here. firstGap
// carries no number and stays as it is.
TEST(MacroValidationTest, Clamped) {
    const struct {
        MacroStep given, expected;
    } cases[] = {
        {validationCommand("Edit", "Undo", 0), validationCommand("Edit", "Undo", 1)},
        {validationCommand("Edit", "Undo", 250), validationCommand("Edit", "Undo", 99)},
        {validationCommand("Edit", "Undo", 42), validationCommand("Edit", "Undo", 42)},
        {MacroStep::wait(-5), MacroStep::wait(0)},
        {MacroStep::wait(20000), MacroStep::wait(10000)},
        {MacroStep::slot(SlotAction::clear, -1), MacroStep::slot(SlotAction::clear, 0)},
        {MacroStep::plugin("A", PluginPlacement::replace(-2)), MacroStep::plugin("A", PluginPlacement::replace(0))},
        {MacroStep::plugin("A", PluginPlacement::ifEmpty(-7)), MacroStep::plugin("A", PluginPlacement::ifEmpty(0))},
        {MacroStep::plugin("A", PluginPlacement::ifEmpty(300)), MacroStep::plugin("A", PluginPlacement::ifEmpty(300))},
        {MacroStep::plugin("A", PluginPlacement::firstGap()), MacroStep::plugin("A", PluginPlacement::firstGap())},
    };
    for (const auto& c : cases) EXPECT_EQ(MacroValidation::clamped(c.given), c.expected);
}

// Expansion reads as {isEmpty, dialog before the end, dialog at the end}. An export run twice is
// both, because its second run follows its first. Inner ends in the export, so its dialog only
// sits at the end.
TEST(MacroValidationTest, ExpansionOfOneStepLeavesTheSetAsItWas) {
    ValidationFixture f;
    // This holds the ids currently being expanded. expansion() must insert and erase its own
    // entries so the set is unchanged on return.
    std::unordered_set<UUID> expanding;
    EXPECT_EQ(MacroValidation::expansion(f.exportDialog(2), f.directory, expanding),
              (MacroValidation::Expansion{false, "Export Audio Mixdown", "Export Audio Mixdown"}));
    const UUID inner = f.addMacro("Inner", {f.undo(), f.exportDialog()});
    EXPECT_EQ(MacroValidation::expansion(validationMacro(inner), f.directory, expanding),
              (MacroValidation::Expansion{false, std::nullopt, "Export Audio Mixdown"}));
    EXPECT_TRUE(expanding.empty());
    expanding.insert(inner);
    // A macro already in the set counts as empty rather than being walked again. That call must
    // not remove the caller's entry either.
    EXPECT_TRUE(MacroValidation::expansion(validationMacro(inner), f.directory, expanding).isEmpty);
    EXPECT_EQ(expanding, std::unordered_set<UUID>{inner});
}

// Twenty macros, each running the next twice: walking every path would
// visit about two million steps.
TEST(MacroValidationTest, SharedSubMacrosAreWalkedOnce) {
    // The last macro ends in the export dialog, and the outer Undo follows it, so the dialog is
    // reported at step 1. Twenty-one levels exceed 4, so tooDeep is reported too. The bound of 100
    // allows about one visit per step of each macro.
    ValidationFixture f;
    std::vector<UUID> ids(20);
    for (auto& id : ids) id = UUID::random();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::vector<MacroStep> steps;
        if (i + 1 < ids.size())
            steps = {validationMacro(ids[i + 1]), validationMacro(ids[i + 1])};
        else
            steps = {f.undo(), f.exportDialog()};
        f.directory.add(UserMacro{ids[i], "M" + std::to_string(i), steps});
    }
    // Work is an optional out-parameter. Its visitedSteps counts the steps the engine looked at
    // during the call.
    MacroValidation::Work work;
    auto problems =
        MacroValidation::problems("Deep", {validationMacro(ids[0]), f.undo()}, f.edited, f.directory, f.library, &work);
    EXPECT_EQ(problems, (std::vector{MacroProblem::dialogNotLast(1, "Export Audio Mixdown"), MacroProblem::tooDeep()}));
    EXPECT_LE(work.visitedSteps, 100);

    // The same graph with its deepest macro running the first again: a
    // cycle, so every path counts, up to the engine's budget.
    f.directory = FakeItemLookup();
    f.directory.add(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The last macro points back to the first, which closes the ring.
        const UUID next = i + 1 < ids.size() ? ids[i + 1] : ids[0];
        f.directory.add(UserMacro{ids[i], "M" + std::to_string(i), {validationMacro(next), validationMacro(next)}});
    }
    work = {};
    problems = MacroValidation::problems("Deep", {validationMacro(ids[0]), f.undo()}, f.edited, f.directory, f.library,
                                         &work);
    EXPECT_EQ(problems, std::vector{MacroProblem::cycle()});
    // The 100 is slack over the engine's fixed budget, since a ring has no end for the walk to
    // reach.
    EXPECT_LE(work.visitedSteps, MacroValidation::maxVisitedSteps + 100);

    work = {};
    std::unordered_set<UUID> expanding;
    // expansion() on its own also stops within the budget. Any entry point into the ring would do,
    // and the result itself is not checked.
    MacroValidation::expansion(validationMacro(ids[3]), f.directory, expanding, &work);
    EXPECT_LE(work.visitedSteps, MacroValidation::maxVisitedSteps + 100);
    // A ring yields no depth, whatever the edited id.
    EXPECT_EQ(MacroValidation::depth(f.edited, {validationMacro(ids[0])},
                                     [&](const UUID& id) { return f.directory.macro(id); }),
              std::nullopt);
}

// A long chain of macros, once straight and once closed into a ring: no
// step of the checks may go as deep as the chain on the thread's stack.
TEST(MacroValidationTest, LongChainsOfMacros) {
    for (const bool ring : {false, true}) {
        ValidationFixture f;
        // 12000 links, added to the directory in a single call.
        std::vector<UUID> ids(12000);
        for (auto& id : ids) id = UUID::random();
        std::vector<UserMacro> links;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::vector<MacroStep> steps;
            if (i + 1 < ids.size())
                steps.push_back(validationMacro(ids[i + 1]));
            else if (ring)
                steps.push_back(validationMacro(ids[0]));
            else
                steps.push_back(f.exportDialog());
            links.push_back(UserMacro{ids[i], "Link", std::move(steps)});
        }
        f.directory.add(std::move(links));
        MacroValidation::Work work;
        const auto problems = MacroValidation::problems("Chain", {validationMacro(ids[0]), f.undo()}, f.edited,
                                                        f.directory, f.library, &work);
        if (ring) {
            EXPECT_EQ(problems, std::vector{MacroProblem::cycle()});
        } else {
            // The dialog at the chain's far end is followed by the outer Undo, which gives
            // dialogNotLast(1). 12001 levels give tooDeep.
            EXPECT_EQ(problems,
                      (std::vector{MacroProblem::dialogNotLast(1, "Export Audio Mixdown"), MacroProblem::tooDeep()}));
        }
        // One pass over the chain, plus the budget when it is a ring.
        const auto bound = static_cast<std::int64_t>(ids.size()) + (ring ? MacroValidation::maxVisitedSteps : 0) + 10;
        // For the straight chain the bound is 12000 + 10 = 12010 steps.
        EXPECT_LE(work.visitedSteps, bound) << ring;
    }
}

// The checks as first written: every path walked, nothing remembered. On
// graphs small enough for it, the shared walk must give the same answers.
struct PathWalkValidation {
    // A reference to the fixture's directory, so the fixture must outlive this walker. In the loop
    // below it does.
    const FakeItemLookup& directory;

    // Folds the expansion e of the next step into the result r. Empty steps change nothing, and
    // the first non-empty step is copied whole. After that, r's ending dialog, now followed by e,
    // becomes its dialog before the end, unless one is already recorded. Example: r={end: Export}
    // plus e={no dialogs} gives r={before end: Export, end: none}.
    static void append(MacroValidation::Expansion& r, const MacroValidation::Expansion& e) {
        if (e.isEmpty) return;
        if (r.isEmpty) {
            r = e;
            return;
        }
        if (!r.dialogBeforeEnd) r.dialogBeforeEnd = r.endingDialog ? r.endingDialog : e.dialogBeforeEnd;
        r.endingDialog = e.endingDialog;
    }
    // Non-macro steps go to the real expansion with an empty set, since nothing under them
    // recurses. A macro that is missing or already on the current path expands to nothing.
    // Otherwise its id stays on the path only while its own steps are appended, so shared
    // sub-macros are walked once per path.
    MacroValidation::Expansion expansion(const MacroStep& step, std::unordered_set<UUID>& set) const {
        const auto* item = std::get_if<MacroStep::Item>(&step.value);
        const auto* ref = item ? item->ref.as<ItemRef::MacroRef>() : nullptr;
        if (!ref) {
            std::unordered_set<UUID> none;
            return MacroValidation::expansion(step, directory, none);
        }
        const UserMacro* macro = directory.macro(ref->id);
        if (!macro || set.contains(ref->id)) return {};
        set.insert(ref->id);
        MacroValidation::Expansion r;
        for (const auto& s : macro->steps) append(r, expansion(s, set));
        set.erase(ref->id);
        // A repeated macro runs its ending dialog again afterwards, so that dialog also comes
        // before the end.
        if (item->times >= 2 && !r.isEmpty && !r.dialogBeforeEnd && r.endingDialog) r.dialogBeforeEnd = r.endingDialog;
        return r;
    }
    // Returns nullopt as soon as an id already on the path comes up again. Missing macros are
    // skipped. The result is 1 plus the deepest nested macro. The caller seeds visited with the
    // edited id, so a step naming it counts as a cycle.
    std::optional<std::int64_t> depth(const std::vector<MacroStep>& steps, std::unordered_set<UUID>& visited) const {
        std::int64_t deepest = 0;
        for (const auto& step : steps) {
            const auto* item = std::get_if<MacroStep::Item>(&step.value);
            const auto* ref = item ? item->ref.as<ItemRef::MacroRef>() : nullptr;
            if (!ref) continue;
            if (visited.contains(ref->id)) return std::nullopt;
            const UserMacro* macro = directory.macro(ref->id);
            if (!macro) continue;
            visited.insert(ref->id);
            const auto d = depth(macro->steps, visited);
            visited.erase(ref->id);
            if (!d) return std::nullopt;
            deepest = std::max(deepest, *d);
        }
        return deepest + 1;
    }
};

// The fixed seed makes all 300 rounds repeat exactly, so a round number in a failure can be
// replayed.
TEST(MacroValidationTest, SharedWalkAgreesWithWalkingEveryPath) {
    std::mt19937 random(45);
    for (int round = 0; round < 300; ++round) {
        ValidationFixture f;
        // One to six macros per round, each with zero to three random steps. The edited macro gets
        // one to four steps.
        std::vector<UUID> ids(1 + random() % 6);
        for (auto& id : ids) id = UUID::random();
        const auto randomStep = [&]() -> MacroStep {
            switch (random() % 6) {
                case 0: return f.exportDialog(1 + random() % 2);
                case 1: return f.undo();
                case 2: return MacroStep::item(ItemRef::chain(random() % 2 ? f.emptyChain : f.fullChain), 1);
                // The edited id is never in the directory, so this step is both missing and a
                // cycle.
                case 3: return validationMacro(f.edited);
                // The default branch covers draws 4 and 5, so two in six steps are macro
                // references, run once or twice.
                default: return validationMacro(ids[random() % ids.size()], 1 + random() % 2);
            }
        };
        for (const UUID& id : ids) {
            std::vector<MacroStep> steps;
            for (auto n = random() % 4; n > 0; --n) steps.push_back(randomStep());
            f.directory.add(UserMacro{id, "N", steps});
        }
        std::vector<MacroStep> edited;
        for (auto n = 1 + random() % 4; n > 0; --n) edited.push_back(randomStep());

        const PathWalkValidation plain{f.directory};
        // The path starts with the edited id, matching how problems() treats a self-reference.
        std::unordered_set<UUID> path{f.edited};
        const auto expectedDepth = plain.depth(edited, path);
        std::vector<MacroProblem> expected;
        // The expected list is built in the order the engine must report: missing steps by index,
        // then dialog problems by index, then at most one of cycle and tooDeep. The fixture's name
        // is never blank and nothing is hidden, so no other kinds can appear.
        for (std::size_t i = 0; i < edited.size(); ++i)
            if (MacroValidation::isMissing(edited[i], f.directory))
                expected.push_back(MacroProblem::missing(static_cast<std::int64_t>(i) + 1,
                                                         MacroValidation::title(edited[i], f.directory)));
        std::vector<MacroValidation::Expansion> expansions;
        for (const auto& step : edited) expansions.push_back(plain.expansion(step, path));
        for (std::size_t i = 0; i < edited.size(); ++i) {
            bool later = false;
            for (std::size_t j = i + 1; j < edited.size(); ++j) later = later || !expansions[j].isEmpty;
            const auto& e = expansions[i];
            // A step's own inner dialog is always reported. Its ending dialog is reported only
            // when some later step actually expands to something.
            const auto report = e.dialogBeforeEnd ? e.dialogBeforeEnd : later ? e.endingDialog : std::nullopt;
            if (report) expected.push_back(MacroProblem::dialogNotLast(static_cast<std::int64_t>(i) + 1, *report));
        }
        // A cycle has no depth, so tooDeep is never added beside it.
        if (!expectedDepth)
            expected.push_back(MacroProblem::cycle());
        else if (*expectedDepth > 4)
            expected.push_back(MacroProblem::tooDeep());

        // ASSERT stops the loop at the first round that disagrees, and the message gives its
        // number.
        ASSERT_EQ(f.check(edited), expected) << "round " << round;
        const auto lookup = [&](const UUID& id) { return f.directory.macro(id); };
        // A new set seeded like path, so this comparison does not depend on the first walk having
        // restored path.
        std::unordered_set<UUID> fresh{f.edited};
        ASSERT_EQ(MacroValidation::depth(f.edited, edited, lookup), plain.depth(edited, fresh)) << "round " << round;
    }
}

}  // namespace
}  // namespace vexmoor
