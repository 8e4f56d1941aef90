#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "ScriptSimulator.hpp"

#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// The script of the real Cubase 14 catalog, with slot viewers, which take
// the most room on the "Commands" page, loaded in the host simulator.
TEST(RealDataNodeScriptTest, Cubase14ScriptLoadsAndBindsWithinItsPage) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    VEXMOOR_REQUIRE_NODE(node);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    std::vector<std::int64_t> candidates;
    for (const auto& command : catalog.commands) candidates.push_back(command.id);
    const auto script = ScriptGenerator::generate(
        test::readFile(test::sourcePath("resources/Tesk_Vexmoor.template.js")), catalog.commands, {}, candidates,
        catalog.fingerprint, AppVariant::release, {.slotViewers = true});

    test::ScriptSession session(node, script.text, nlohmann::json::object());
    const auto e = session.exchange({"!idle"});
    EXPECT_TRUE(e.recordsOf("scriptError").empty());
    const auto loaded = e.recordsOf("loaded").at(0);
    ASSERT_TRUE(loaded["ok"].get<bool>());

    std::int64_t commandBindings = 0;
    for (const auto& page : loaded["pages"]) {
        commandBindings += page["commandBindings"].get<std::int64_t>();
        if (page["name"] != "Commands") continue;
        EXPECT_LE(page["bindings"].get<std::int64_t>(), ScriptGenerator::contextBindingBudget);
        EXPECT_EQ(page["bindings"].get<std::int64_t>(), script.contextBindingCount);
    }
    EXPECT_EQ(commandBindings, static_cast<std::int64_t>(catalog.commands.size()));

    const auto hellos = e.all<ScriptMessage::HelloCase>();
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(hellos[0].hello.commands, static_cast<std::int64_t>(catalog.commands.size()));
    EXPECT_EQ(hellos[0].hello.hash, catalog.fingerprint);
    EXPECT_TRUE(hellos[0].hello.bindErrors.empty());

    // The last command sits on the last bank's page; it runs from there.
    const Command& last = *std::max_element(catalog.commands.begin(), catalog.commands.end(),
                                            [](const Command& a, const Command& b) { return a.id < b.id; });
    const auto run = session.request(ScriptRequest::run(last.id, catalog.fingerprint), test::tag(1));
    const auto commands = run.recordsOf("command");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["category"], last.key.category);
    EXPECT_EQ(commands[0]["name"], last.key.name);
    EXPECT_EQ(run.all<ScriptMessage::Done>().size(), 1u);
}

}  // namespace
}  // namespace vexmoor
