/*
 * Tests CommandRegistry, which gives each command key a stable numeric id. reconcile() compares a
 * key list, plus macros with their steps, against the stored entries: it adds new keys in list
 * order, marks absent ones missing, reactivates returning ones, stores macro steps and reports
 * renames, or throws without changes when ids would pass the limit. recover() rebuilds a registry
 * from dated manifests and an optional installed-script id map, letting newer sources win.
 * decode()/encoded() round-trip the registry as JSON, and decode rejects a nextId past the limit.
 */
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono;
using Status = CommandRegistry::Status;
using Keys = std::vector<CommandKey>;

// t1 and t2 come one and two days after t0, so each reconcile is distinct in time.
const Date t0 = sys_days{2025y / January / 31} + 9h + 5min;
const Date t1 = t0 + 24h;
const Date t2 = t0 + 48h;

const CommandKey A{"Edit", "A"}, B{"Edit", "B"}, C{"Edit", "C"}, X{"Edit", "X"}, Y{"Edit", "Y"};

CubaseMacro macro(std::string name, Keys steps) { return {.name = std::move(name), .steps = std::move(steps)}; }
CommandKey macroKey(std::string name) { return {"Macro", std::move(name)}; }

// Decodes an empty registry whose ids start at nextId; decode itself rejects values above 8192.
CommandRegistry withNextId(std::int64_t nextId) {
    return CommandRegistry::decode(R"({"entries":[],"nextId":)" + std::to_string(nextId) +
                                   R"(,"product":"Cubase","schema":1})");
}

TEST(RegistryReconciliationTest, GivesIdsInListOrderAndKeepsThemAcrossChanges) {
    CommandRegistry registry(CubaseProduct::cubase);
    // A listed twice still gets one id, and ids follow first appearance: A 0, B 1. The extra 600
    // ms is dropped from firstSeen and lastSeen.
    auto changes = registry.reconcile({A, B, A}, {}, t0 + milliseconds(600));
    EXPECT_EQ(changes.added, (Keys{A, B}));
    EXPECT_EQ(registry.id(A), 0);
    EXPECT_EQ(registry.id(B), 1);
    EXPECT_EQ(registry.nextId(), 2);
    EXPECT_EQ(registry.entry(A)->firstSeen, t0);
    EXPECT_EQ(registry.entry(A)->lastSeen, t0);

    // A goes missing but keeps its id and its last-seen date, and nextId does not move.
    changes = registry.reconcile({B}, {}, t1);
    EXPECT_EQ(changes, (RegistryChanges{.vanished = {A}}));
    EXPECT_EQ(registry.entry(A)->status, Status::missing);
    EXPECT_EQ(registry.entry(A)->lastSeen, t0);
    EXPECT_EQ(registry.entry(B)->lastSeen, t1);
    EXPECT_EQ(registry.nextId(), 2);

    changes = registry.reconcile({A, B, C}, {}, t2);
    // A returns with id 0 and firstSeen t0; only the new C consumes an id (2).
    EXPECT_EQ(changes, (RegistryChanges{.added = {C}, .reactivated = {A}}));
    EXPECT_EQ(registry.activeId(A), 0);
    EXPECT_EQ(registry.activeId(C), 2);
    EXPECT_EQ(registry.entry(A)->firstSeen, t0);
    EXPECT_EQ(registry.entry(A)->lastSeen, t2);
    EXPECT_EQ(registry.nextId(), 3);
}

TEST(RegistryReconciliationTest, SameListTwiceOnlyMovesLastSeen) {
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile({A, B}, {}, t0);
    const CommandRegistry before = registry;
    const auto changes = registry.reconcile({A, B}, {}, t1);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(changes, RegistryChanges());
    EXPECT_EQ(registry.nextId(), before.nextId());
    for (std::size_t i = 0; i < registry.entries().size(); ++i) {
        auto expected = before.entries()[i];
        expected.lastSeen = t1;
        EXPECT_EQ(registry.entries()[i], expected);
    }
}

TEST(RegistryReconciliationTest, ReconcilesTheKeysOfADocument) {
    CommandRegistry registry(CubaseProduct::cubase);
    const KeyCommandsDocument document{.commands = {{.key = B, .keys = {"Cmd+B"}}, {.key = A}, {.key = B}},
                                       .macros = {}};
    // Keys come from the document's commands in order, B first, with the repeated B ignored.
    EXPECT_EQ(registry.reconcile(document, t0).added, (Keys{B, A}));
    EXPECT_EQ(registry.id(B), 0);
}

TEST(RegistryReconciliationTest, RefusesIdsPastTheLimitWithoutChangingAnything) {
    CommandRegistry registry = withNextId(8190);
    // From 8190 the two keys take 8190 and 8191, leaving nextId at 8192, the highest value
    // accepted.
    registry.reconcile({A, B}, {}, t0);
    EXPECT_EQ(registry.id(B), 8191);
    EXPECT_EQ(registry.nextId(), 8192);

    CommandRegistry full = withNextId(8190);
    const CommandRegistry before = full;
    try {
        // Three new keys would need nextId 8193 > 8192, so reconcile throws before touching any
        // entry.
        full.reconcile({A, B, C}, {}, t0);
        FAIL() << "reconciled";
    } catch (const CatalogError& e) {
        EXPECT_EQ(e, CatalogError::catalogTooLarge(8193, 8192));
    }
    EXPECT_EQ(full, before);

    // Already at 8192, one more new key throws; a list of known keys still works and still marks A
    // missing.
    EXPECT_THROW(registry.reconcile({A, B, C}, {}, t1), CatalogError);
    const auto changes = registry.reconcile({B}, {}, t1);  // known keys still reconcile
    EXPECT_EQ(changes.vanished, (Keys{A}));
}

// Such a registry would fail every reconciliation for good: it is not read,
// so the catalog pipeline recovers the registry instead.
TEST(RegistryReconciliationTest, ARegistryPastTheLimitIsNeverReconciled) {
    for (const std::int64_t nextId : {std::int64_t{8193}, std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(nextId);
        EXPECT_THROW(withNextId(nextId), DecodingError);
    }
    EXPECT_EQ(withNextId(8192).nextId(), 8192);
}

TEST(RegistryReconciliationTest, DetectsARenamedMacroByItsSteps) {
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile({A, macroKey("M1")}, {macro("M1", {X, Y})}, t0);
    EXPECT_EQ(registry.entry(macroKey("M1"))->macroSteps, (Keys{X, Y}));

    const auto changes = registry.reconcile({A, macroKey("M2")}, {macro("M2", {X, Y})}, t1);
    EXPECT_EQ(changes.added, (Keys{macroKey("M2")}));
    EXPECT_EQ(changes.vanished, (Keys{macroKey("M1")}));
    EXPECT_EQ(changes.macroRenames, (std::vector<MacroRename>{{.from = macroKey("M1"), .to = macroKey("M2")}}));
    EXPECT_FALSE(changes.isEmpty());
    // A took 0 and M1 1, so M2 gets 2; the rename is only reported and the ids stay separate.
    EXPECT_EQ(registry.id(macroKey("M2")), 2);
    // The old key keeps its id and its steps.
    EXPECT_EQ(registry.entry(macroKey("M1"))->status, Status::missing);
    EXPECT_EQ(registry.entry(macroKey("M1"))->macroSteps, (Keys{X, Y}));
}

TEST(RegistryReconciliationTest, ReportsOnlyUnambiguousRenames) {
    struct Row {
        const char* name;
        std::vector<CubaseMacro> before, after;
        std::vector<MacroRename> expected;
    };
    // A rename needs exactly one vanished and one appeared macro with the same non-empty steps in
    // the same order. In the last row M1 (Y) maps to N2 and M2 (X) to N1, listed by the vanished
    // key.
    const Row rows[] = {
        {"two vanished with the same steps", {macro("M1", {X}), macro("M2", {X})}, {macro("N", {X})}, {}},
        {"two appeared with the same steps", {macro("M1", {X})}, {macro("N1", {X}), macro("N2", {X})}, {}},
        {"empty steps never rename", {macro("M1", {})}, {macro("N", {})}, {}},
        {"steps in another order", {macro("M1", {X, Y})}, {macro("N", {Y, X})}, {}},
        {"sorted by the vanished key",
         {macro("M2", {X}), macro("M1", {Y})},
         {macro("N1", {X}), macro("N2", {Y})},
         {{.from = macroKey("M1"), .to = macroKey("N2")}, {.from = macroKey("M2"), .to = macroKey("N1")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto keysOf = [](const std::vector<CubaseMacro>& macros) {
            Keys keys;
            for (const auto& m : macros) keys.push_back(m.commandKey());
            return keys;
        };
        CommandRegistry registry(CubaseProduct::cubase);
        registry.reconcile(keysOf(row.before), row.before, t0);
        EXPECT_EQ(registry.reconcile(keysOf(row.after), row.after, t1).macroRenames, row.expected);
    }
}

TEST(RegistryReconciliationTest, AReturningMacroCanBeTheRenameTarget) {
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile({macroKey("Old"), macroKey("Back")}, {macro("Old", {X}), macro("Back", {Y})}, t0);
    // Back goes missing at t1 with its steps Y stored.
    registry.reconcile({macroKey("Old")}, {macro("Old", {X})}, t1);
    // Back returns with Old's steps X while Old vanishes, so Back is both reactivated and the
    // rename target, and its stored steps become X.
    const auto changes = registry.reconcile({macroKey("Back")}, {macro("Back", {X})}, t2);
    EXPECT_EQ(changes.reactivated, (Keys{macroKey("Back")}));
    EXPECT_EQ(changes.macroRenames, (std::vector<MacroRename>{{.from = macroKey("Old"), .to = macroKey("Back")}}));
    EXPECT_EQ(registry.entry(macroKey("Back"))->macroSteps, (Keys{X}));
}

TEST(RegistryReconciliationTest, StoresStepsOfListedMacrosOnly) {
    CommandRegistry registry(CubaseProduct::cubase);
    // Of two macros named Twice the first one's steps (X) are kept. A macro whose key is not in
    // the list gets no entry.
    registry.reconcile({macroKey("Twice"), A}, {macro("Twice", {X}), macro("Twice", {Y}), macro("Unlisted", {X})}, t0);
    EXPECT_EQ(registry.entry(macroKey("Twice"))->macroSteps, (Keys{X}));
    EXPECT_EQ(registry.entry(macroKey("Unlisted")), nullptr);
    EXPECT_EQ(registry.entry(A)->macroSteps, std::nullopt);
    // Steps follow the file; a missing macro keeps the steps it had.
    registry.reconcile({macroKey("Twice")}, {macro("Twice", {Y, X}), macro("A", {Y})}, t1);
    EXPECT_EQ(registry.entry(macroKey("Twice"))->macroSteps, (Keys{Y, X}));
    EXPECT_EQ(registry.entry(A)->macroSteps, std::nullopt);
}

// Wraps CommandManifest::make so tests vary only the id map, date and product.
CommandManifest manifest(CommandIdMap commands, Date createdAt, CubaseProduct product = CubaseProduct::cubase) {
    return CommandManifest::make(std::move(commands), 2, 3, 128, product, "14", createdAt);
}

TEST(RegistryRecoveryTest, NothingToRecoverFromGivesAnEmptyRegistry) {
    const auto registry = CommandRegistry::recover(CubaseProduct::cubase,
                                                   {manifest({{0, A}}, t0, CubaseProduct::nuendo)}, std::nullopt, t0);
    EXPECT_EQ(registry, CommandRegistry(CubaseProduct::cubase));
}

TEST(RegistryRecoveryTest, TheNewerManifestWins) {
    // Given newest first: recovery orders by creation date.
    const auto registry = CommandRegistry::recover(
        CubaseProduct::cubase, {manifest({{7, A}, {1, C}}, t1), manifest({{5, A}, {6, B}}, t0)}, std::nullopt, t2);
    EXPECT_EQ(registry.id(A), 7);
    EXPECT_EQ(registry.entry(A)->status, Status::active);
    EXPECT_EQ(registry.entry(A)->firstSeen, t1);  // the dates of id 5 went with it
    EXPECT_EQ(registry.entry(B)->status, Status::missing);
    EXPECT_EQ(registry.entry(B)->lastSeen, t0);
    EXPECT_EQ(registry.nextId(), 8);
    std::vector<std::int64_t> ids;
    for (const auto& e : registry.entries()) ids.push_back(e.id);
    // Entries are ordered by id, and indexByKey gives each key's position in that order.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 6, 7}));
    EXPECT_EQ(registry.entries()[registry.indexByKey().at(A)].id, 7);
}

TEST(RegistryRecoveryTest, AnIdTakenOverByAnotherKeyLosesItsOldKey) {
    // The newer manifest moves id 3 to B, so A has no entry and B's older id 4 is dropped. nextId
    // still passes 4 (5), so no id is reused.
    const auto registry = CommandRegistry::recover(
        CubaseProduct::cubase, {manifest({{3, A}, {4, B}}, t0), manifest({{3, B}}, t1)}, std::nullopt, t2);
    EXPECT_EQ(registry.id(A), std::nullopt);
    EXPECT_EQ(registry.id(B), 3);
    EXPECT_EQ(registry.entry(B)->firstSeen, t1);
    EXPECT_EQ(registry.nextId(), 5);  // id 4 is not given out again
}

TEST(RegistryRecoveryTest, IdsOutsideTheBanksAreIgnored) {
    const auto registry = CommandRegistry::recover(
        CubaseProduct::cubase, {manifest({{9000, A}, {8192, B}, {2, C}}, t0)}, CommandIdMap{{-1, X}}, t1);
    EXPECT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.id(C), 2);
    EXPECT_EQ(registry.nextId(), 3);
}

TEST(RegistryRecoveryTest, TheInstalledScriptComesFirstAndIsDatedNow) {
    const Date now = t2 + milliseconds(300);
    // The script map ranks above both manifests and is dated now with its 300 ms dropped. X, only
    // in the script, is missing. A keeps firstSeen t0 from the oldest manifest. nextId is 10, one
    // past X's 9.
    const auto registry =
        CommandRegistry::recover(CubaseProduct::cubase, {manifest({{0, A}, {1, B}}, t1), manifest({{0, A}}, t0)},
                                 CommandIdMap{{0, A}, {9, X}}, now);
    EXPECT_EQ(registry.entry(X)->firstSeen, t2);
    EXPECT_EQ(registry.entry(X)->lastSeen, t2);
    EXPECT_EQ(registry.entry(X)->status, Status::missing);  // not in the newest manifest
    EXPECT_EQ(registry.entry(A)->firstSeen, t0);
    EXPECT_EQ(registry.entry(A)->lastSeen, t2);
    EXPECT_EQ(registry.entry(A)->status, Status::active);
    EXPECT_EQ(registry.entry(B)->status, Status::active);
    EXPECT_EQ(registry.nextId(), 10);

    // A script map alone is enough to recover an active key.
    const auto onlyScript = CommandRegistry::recover(CubaseProduct::cubase, {}, CommandIdMap{{4, A}}, now);
    EXPECT_EQ(onlyScript.activeId(A), 4);
    EXPECT_EQ(onlyScript.nextId(), 5);
}

TEST(RegistryRecoveryTest, ManifestsOfOneSecondAreOrderedByHash) {
    auto first = manifest({{0, A}}, t0);
    auto second = manifest({{0, B}}, t0);
    first.hash = "00000001";
    second.hash = "00000002";
    // With equal creation times the higher hash counts as newer, whatever the input order, so B
    // keeps id 0 and A loses it.
    for (const auto& manifests : {std::vector{first, second}, std::vector{second, first}}) {
        const auto registry = CommandRegistry::recover(CubaseProduct::cubase, manifests, std::nullopt, t1);
        EXPECT_EQ(registry.activeId(B), 0);
        EXPECT_EQ(registry.id(A), std::nullopt);
    }
}

TEST(RegistryRecoveryTest, ARecoveredRegistryReconcilesAndFillsItsMacroSteps) {
    auto registry =
        CommandRegistry::recover(CubaseProduct::cubase, {manifest({{0, A}, {3, macroKey("M")}}, t0)}, std::nullopt, t1);
    // Manifests carry no macro steps, so a recovered macro has none until the next reconcile.
    EXPECT_EQ(registry.entry(macroKey("M"))->macroSteps, std::nullopt);
    const auto changes = registry.reconcile({macroKey("M"), A, B}, {macro("M", {A})}, t2);
    EXPECT_EQ(changes.added, (Keys{B}));
    // B gets 4, one past the recovered maximum of 3.
    EXPECT_EQ(registry.id(B), 4);
    EXPECT_EQ(registry.entry(macroKey("M"))->macroSteps, (Keys{A}));
    EXPECT_EQ(CommandRegistry::decode(registry.encoded()), registry);
}

}  // namespace
}  // namespace vexmoor
