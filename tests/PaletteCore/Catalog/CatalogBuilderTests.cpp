/*
 * Tests how CatalogBuilder turns a key-commands document, plug-in sources and a command registry
 * into a catalog, and how it titles commands. The helpers build document entries, a registry
 * reconciled against a document at a fixed time, and one plug-in source with one collection. Each
 * test calls build or title and checks the commands, fingerprint, plug-ins and collections. The
 * registry is reconciled before build, because a command's id comes from the registry and a key
 * without an active id is left out.
 */
#include "PaletteCore/Catalog/CatalogBuilder.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono;
using Keys = std::vector<std::string>;

// A fixed reconcile time keeps the registry's dates independent of the clock.
const Date now = sys_days{2025y / January / 31} + 9h;
const std::string audioModule(PluginClassRecord::audioModuleClass);

KeyCommandEntry entry(std::string category, std::string name, Keys keys = {}) {
    return {.key = {std::move(category), std::move(name)}, .keys = std::move(keys)};
}

// Reconciling first gives each distinct key in the document an active id, which build needs to
// keep the command.
CommandRegistry reconciled(const KeyCommandsDocument& document) {
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(document, now);
    return registry;
}

// The collection lists the uid in lower case while the plug-in record has it in upper case, so the
// merge must still match them, as the collections assertion in the first test checks.
PluginSources sources() {
    return {.vst3 = {{.uid = "5653544E6924517261756D0000000000",
                      .name = "Raum",
                      .vendor = "Native",
                      .classCategory = audioModule}},
            .collections = {PluginCollection::make("Reverbs", "FX", {"5653544e6924517261756d0000000000"})}};
}

TEST(CatalogBuilderTest, BuildsCommandsInDocumentOrderWithTheirIdsAndTitles) {
    // Edit/Undo appears twice; only the first entry, with Cmd+Z, is kept, so three commands come
    // out with ids 0, 1 and 2 in document order.
    const KeyCommandsDocument document{.commands = {entry("Edit", "Undo", {"Cmd+Z"}), entry("AddTrack", "Audio"),
                                                    entry("Macro", "Tidy"), entry("Edit", "Undo", {"Ctrl+Z"})}};
    const auto registry = reconciled(document);
    const auto catalog = CatalogBuilder::build(document, sources(), registry);
    ASSERT_EQ(catalog.commands.size(), 3u);
    EXPECT_EQ(catalog.commands[0], Command::make(0, {"Edit", "Undo"}, "Undo", {"Cmd+Z"}));
    // The AddTrack category adds a readable label to the title, giving "Add Track: Audio".
    EXPECT_EQ(catalog.commands[1], Command::make(1, {"AddTrack", "Audio"}, "Add Track: Audio", {}));
    // An entry in the Macro category is marked as a Cubase macro.
    EXPECT_EQ(catalog.commands[2].kind, CommandKind::cubaseMacro);
    // The fingerprint is taken from the registry rather than from the document.
    EXPECT_EQ(catalog.fingerprint, registry.fingerprint());
    EXPECT_EQ(catalog.plugins, sources().merged());
    EXPECT_EQ(catalog.plugins[0].collections, Keys{"Reverbs"});
    EXPECT_EQ(catalog.collections, sources().collections);
}

TEST(CatalogBuilderTest, EmptyDocumentStillCarriesThePlugins) {
    const auto catalog = CatalogBuilder::build({}, sources(), CommandRegistry(CubaseProduct::cubase));
    EXPECT_TRUE(catalog.commands.empty());
    // With no commands the fingerprint is the empty-map value, but the plug-ins and collections
    // still come through.
    EXPECT_EQ(catalog.fingerprint, "811c9dc5");
    EXPECT_EQ(catalog.plugins.size(), 1u);
    EXPECT_EQ(catalog.collections.size(), 1u);
}

TEST(CatalogBuilderTest, LeavesOutCommandsWithoutAnActiveId) {
    CommandRegistry registry(CubaseProduct::cubase);
    // The first reconcile gives Gone id 0, Cut id 1 and Copy id 2; the second leaves Gone out, so
    // it keeps its id but loses its active status.
    registry.reconcile({{"Edit", "Gone"}, {"Edit", "Cut"}, {"Edit", "Copy"}}, {}, now);
    registry.reconcile({{"Edit", "Cut"}, {"Edit", "Copy"}}, {}, now);
    const KeyCommandsDocument document{
        .commands = {entry("Edit", "Gone"), entry("Edit", "Unknown"), entry("Edit", "Copy"), entry("Edit", "Cut")}};
    // Gone has no active id and Unknown has no id at all, so only Copy and Cut remain, in document
    // order, with ids 2 and 1.
    const auto catalog = CatalogBuilder::build(document, {}, registry);
    ASSERT_EQ(catalog.commands.size(), 2u);
    EXPECT_EQ(catalog.commands[0].id, 2);
    EXPECT_EQ(catalog.commands[1].id, 1);
    // The fingerprint covers only the two active ids.
    EXPECT_EQ(catalog.fingerprint, CatalogFingerprint::make({{1, {"Edit", "Cut"}}, {2, {"Edit", "Copy"}}}));
}

TEST(CatalogBuilderTest, ProcessPluginCommandsTakeTheReadableName) {
    // The table is keyed by upper-case class id; the UNDO row shows that a command outside Process
    // Plug-in never looks the table up.
    const PluginNameTable names = {{"5653544E6924517261756D0000000000", "Raum"}, {"UNDO", "Not a plug-in"}};
    struct Row {
        const char* name;
        CommandKey key;
        std::string expected;
    };
    const Row rows[] = {
        {"class id found upper-cased", {"Process Plug-in", "5653544e6924517261756d0000000000"}, "Raum"},
        {"class id not found", {"Process Plug-in", "ABCDEF"}, "ABCDEF"},
        {"other categories never look", {"Edit", "Undo"}, "Undo"},
        {"labels still apply", {"Nudge", "Left"}, "Nudge: Left"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A Process Plug-in name is upper-cased before lookup, and the raw name is used when it is
        // not found.
        EXPECT_EQ(CatalogBuilder::title(row.key, names), row.expected);
    }
}

TEST(CatalogBuilderTest, CommandOrderIsPartOfTheCatalog) {
    const KeyCommandsDocument forward{.commands = {entry("Edit", "Undo"), entry("Edit", "Redo")}};
    const KeyCommandsDocument backward{.commands = {entry("Edit", "Redo"), entry("Edit", "Undo")}};
    const auto registry = reconciled(forward);
    const auto a = CatalogBuilder::build(forward, {}, registry);
    const auto b = CatalogBuilder::build(backward, {}, registry);
    // With the same registry the fingerprints match, but the catalogs differ because catalog
    // equality compares command order.
    EXPECT_EQ(a.fingerprint, b.fingerprint);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vexmoor
