#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "ToolFixture.hpp"
#include "kit/EngineHome.hpp"
#include "kit/HeadlessHost.hpp"
#include "kit/SimulatedCubase.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The built tool against the app without windows in this process: the
// real engine, router and control server on a run loop, connected through
// the MIDI socket bridge to the installed script in a simulated Cubase.
class E2EToolTest : public ::testing::Test {
protected:
    // `socketPathBytes`: a home that deep (EngineHome).
    explicit E2EToolTest(std::size_t socketPathBytes = 0) : home(currentAppVariant(), socketPathBytes) {}

    void SetUp() override {
        const auto node = nodeExecutable();
        if (!node) GTEST_SKIP() << "node.js is not on PATH: the end-to-end tests run the script in the host simulator";
        home.installPreferences();
        host = std::make_unique<HeadlessHost>(
            HeadlessHost::Options{.variant = currentAppVariant(), .paths = home.paths(), .home = home.home()});
        host->await([](PaletteEngine& engine) -> Task<void> {
            const auto failed = co_await engine.installScript();
            EXPECT_EQ(failed, PaletteEngine::FailedParts{});
        });
        cubase = std::make_unique<SimulatedCubase>(SimulatedCubase::Options{
            .node = *node,
            .script = home.scriptDirectory() / std::string(scriptFileName(currentAppVariant())),
            .scenario = {{"version", "14.0.20"},
                         {"selected", 0},
                         {"tracks", {{{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}}}}},
            .bridgeSocket = home.paths().root / MIDISocketBridge::socketFileName,
            .announcements = AnnouncementFolder::defaultPath(),
        });
        ASSERT_TRUE(host->waitUntil([](PaletteEngine& engine) {
            return engine.status().connection == ConnectionState::connected && engine.context().track.has_value();
        })) << "the script in the simulator never connected:\n"
            << cubase->describe();
    }

    ToolRun tool(const std::vector<std::string>& args, ToolOptions options = {}) {
        return runTool(args, home.home(), options);
    }

    EngineHome home;
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<SimulatedCubase> cubase;
};

std::vector<std::string> e2eLines(const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        found.push_back(text.substr(start, end - start));
    if (start < text.size()) found.push_back(text.substr(start));
    return found;
}

bool e2eHasLine(const std::string& text, const std::string& line) {
    const auto all = e2eLines(text);
    return std::ranges::find(all, line) != all.end();
}

TEST_F(E2EToolTest, TheToolDrivesTheRunningAppUntilItQuits) {
    std::string hash;
    ASSERT_TRUE(host->onHost([&](PaletteEngine& engine) { hash = engine.status().script.loaded->hash.value_or(""); }));
    ASSERT_EQ(hash.size(), 8u);

    const auto status = tool({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(e2eLines(status.out).front(), "Connection: connected") << status.out;
    // The announced simulator, its architecture read from its executable.
    EXPECT_TRUE(e2eLines(status.out)
                    .at(2)
                    .starts_with("Cubase: Cubase 14.0.20 \u00B7 pid " + std::to_string(cubase->pid()) + " \u00B7 "))
        << status.out;
    for (const std::string& line :
         {"Vexmoor: " + std::string(builtVersion()) + " (build " + std::string(builtBuildNumber()) + ")",
          "Script: installed (" + hash + ")",
          "Loaded script: proto 2 \u00B7 rev 3 \u00B7 7 commands \u00B7 16 insert slots \u00B7 hash " + hash})
        EXPECT_TRUE(e2eHasLine(status.out, line)) << line << "\n" << status.out;

    const auto context = tool({"ctx"});
    EXPECT_EQ(context.status, 0) << context.err;
    EXPECT_TRUE(e2eHasLine(context.out, "Track: Bass (unknown)")) << "Cubase 14 names no track types\n" << context.out;
    EXPECT_TRUE(e2eHasLine(context.out, "Cubase is frontmost.")) << context.out;

    const auto found = tool({"find", "undo", "--json"});
    EXPECT_EQ(found.status, 0) << found.err;
    const Json rows = Json::parse(found.out);
    EXPECT_EQ(rows.at("offline"), false) << "answered by the app";
    EXPECT_EQ(rows.at("items").at(0).at("ref"), "cmd:Edit/Undo") << found.out;

    const auto ping = tool({"diag", "ping"});
    EXPECT_EQ(ping.status, 0) << ping.err;
    EXPECT_TRUE(e2eLines(ping.out).front().starts_with("Pong in ")) << ping.out;
    EXPECT_TRUE(e2eHasLine(ping.out, "Fingerprint: " + hash)) << ping.out;
    EXPECT_TRUE(e2eHasLine(ping.out, "Host: Cubase 14.0.20")) << ping.out;

    // The simulated track's insert slots are all empty.
    const auto inspected = tool({"diag", "inspect", "5"});
    EXPECT_EQ(inspected.status, 0) << inspected.err;
    EXPECT_EQ(inspected.out, "Slot 5: empty\n");

    // Steps as they settle, each once and in order, then the outcome.
    const auto ran = tool({"run", "Edit/Undo", "--times", "3"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "Ran Undo 3 times.\n");
    int previous = 0;
    for (const std::string& line : e2eLines(ran.err)) {
        int step = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Step %d of 3: Undo", &step), 1) << ran.err;
        EXPECT_GT(step, previous) << ran.err;
        previous = step;
    }
    EXPECT_EQ(previous, 3) << ran.err;
    ASSERT_TRUE(host->waitUntil([&](PaletteEngine&) { return cubase->records("command").size() >= 3; }));
    for (const Json& command : cubase->records("command")) EXPECT_EQ(command.at("name"), "Undo");
    EXPECT_EQ(cubase->records("command").size(), 3u);

    // A macro's lines carry its name and count the steps it runs (the
    // command run twice counts twice); its result counts the macro's own.
    ASSERT_TRUE(host->onHost([](PaletteEngine& engine) {
        engine.saveMacro(UserMacro{.id = *UUID::parse("5D1B0C6E-58F1-4A7B-9E55-3C1F0D2B7A11"),
                                   .name = "Tidy Up",
                                   .steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 2), MacroStep::wait(20),
                                             MacroStep::item(ItemRef::command("Edit", "Redo"), 1)}});
    }));
    const auto macro = tool({"macro", "run", "Tidy Up"});
    EXPECT_EQ(macro.status, 0) << macro.err;
    previous = 0;
    for (const std::string& line : e2eLines(macro.err)) {
        int step = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Step %d of", &step), 1) << macro.err;
        EXPECT_EQ(line, "Step " + std::to_string(step) + " of 4: Tidy Up");
        EXPECT_GT(step, previous) << macro.err;
        previous = step;
    }
    EXPECT_EQ(previous, 4) << macro.err;
    EXPECT_EQ(macro.out, "Ran the macro Tidy Up (3 steps).\n");

    // The answer arrives before the app ends; then nothing listens.
    const auto quit = tool({"quit"});
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(quit.out + quit.err, "");
    EXPECT_TRUE(host->waitUntilEnded()) << "the host's loop returned";
    const auto after = tool({"status"});
    EXPECT_EQ(after.status, 3) << after.out << after.err;
    EXPECT_EQ(after.err, "Vexmoor is not running (nothing answers on " + home.paths().socket().string() +
                             "): open it and try again.\n");
}

// With the app running, a part of the work that failed (a folder where the
// catalog cache belongs) is said after the result, or listed in the JSON
// answer, and the exit status says the job was done only in part.
TEST_F(E2EToolTest, GenerateInTheAppSaysThePartsThatFailedAndExitsWith7) {
    const std::string failed =
        "Vexmoor could not save the catalog cache of Cubase 14: a folder stands where the file belongs.";
    const fs::path cache = home.paths().catalogCache("cubase", "14");
    fs::remove(cache);
    fs::create_directory(cache);

    const auto generated = tool({"generate"});
    EXPECT_EQ(generated.status, 7) << generated.err;
    EXPECT_EQ(generated.err, failed + "\n") << "generated by the app, not here";
    EXPECT_TRUE(e2eHasLine(generated.out, "Catalog: 7 commands, 0 plug-ins.")) << generated.out;

    const auto installed = tool({"generate", "--install", "--json"});
    EXPECT_EQ(installed.status, 7) << installed.err;
    EXPECT_EQ(installed.err, "");
    const Json answer = Json::parse(installed.out);
    EXPECT_EQ(answer.at("failures"), Json::array({failed})) << installed.out;
    EXPECT_EQ(answer.at("installed"), true) << installed.out;
    EXPECT_EQ(answer.at("commands"), 7) << installed.out;

    fs::remove(cache);
    const auto whole = tool({"generate", "--json"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_FALSE(Json::parse(whole.out).contains("failures")) << whole.out;
}

// Where the desktop offers no Accessibility, the diagnostics that read
// Cubase's interface refuse in the same words whether Cubase runs or not:
// starting Cubase would not help.
TEST_F(E2EToolTest, DiagnosticsThatReadCubasesInterfaceRefuseWhetherCubaseRunsOrNot) {
    if (AccessibilityPermission::isOffered()) GTEST_SKIP() << "this desktop offers Accessibility";
    const std::vector<std::vector<std::string>> commands = {
        {"diag", "selection"}, {"diag", "snap", "before"}, {"diag", "lag", "--seconds", "1"}, {"diag", "menumap"}};
    const auto refused = [&](const std::string& state) {
        for (const auto& words : commands) {
            const auto run = tool(words);
            EXPECT_EQ(run.status, 1) << state << ", " << words[1];
            EXPECT_EQ(run.err, "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it.\n")
                << state << ", " << words[1];
            EXPECT_EQ(run.out, "") << state << ", " << words[1];
        }
    };
    refused("Cubase connected");
    cubase->quit();
    ASSERT_TRUE(host->waitUntil(
        [](PaletteEngine& engine) { return engine.status().connection == ConnectionState::cubaseNotRunning; }));
    refused("Cubase not running");
}

// The tool offers what the app offers, with the app running or not: the
// same items for the same words, Build Menu Map only where the desktop
// lets the app read Cubase's menus. Only the order may differ: the app
// ranks with the context it knows.
TEST_F(E2EToolTest, FindOffersTheSameItemsWithTheAppRunningAndWithout) {
    ASSERT_TRUE(host->waitUntil([](PaletteEngine& engine) {
        return engine.searchIndex().item(ItemRef::command("Edit", "Undo")) != nullptr;
    })) << "the catalog never reached the index";
    const auto found = [&](const std::string& text, bool offline) {
        const auto run = tool({"find", text, "--json", "--limit", "500"});
        EXPECT_EQ(run.status, 0) << text << "\n" << run.err;
        std::set<std::string> refs;
        const Json rows = Json::parse(run.out);
        EXPECT_EQ(rows.at("offline"), offline) << text;
        for (const Json& row : rows.at("items")) refs.insert(row.at("ref").get<std::string>());
        return refs;
    };
    const std::string queries[] = {"build menu map", "menu map", "vexmoor", "open", "undo", "quit", "/c edit"};
    std::map<std::string, std::set<std::string>> online;
    for (const std::string& text : queries) online[text] = found(text, false);
    EXPECT_EQ(online["build menu map"].contains("app:buildMenuMap"), AccessibilityPermission::isOffered());
    EXPECT_TRUE(online["vexmoor"].contains("app:openSettings"));

    ASSERT_EQ(tool({"quit"}).status, 0);
    ASSERT_TRUE(host->waitUntilEnded());
    for (const std::string& text : queries) EXPECT_EQ(found(text, true), online[text]) << text;
}

// A home whose control socket's path is 122 bytes, more than an address
// holds (the MIDI bridge's beside it too, which SetUp saw connected): the
// tool reaches the running app, and once it quits, works from its files.
class E2EToolDeepHomeTest : public E2EToolTest {
protected:
    E2EToolDeepHomeTest() : E2EToolTest(122) {}
};

TEST_F(E2EToolDeepHomeTest, TheToolReachesTheAppAndWorksWithoutIt) {
    ASSERT_EQ(home.paths().socket().string().size(), 122u);
    const auto status = tool({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(e2eLines(status.out).front(), "Connection: connected") << status.out;
    const auto found = tool({"find", "undo", "--json"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(Json::parse(found.out).at("offline"), false) << "answered by the app";
    const auto generated = tool({"generate"});
    EXPECT_EQ(generated.status, 0) << generated.err;
    EXPECT_EQ(generated.err, "") << "generated by the app, not here";

    ASSERT_EQ(tool({"quit"}).status, 0);
    ASSERT_TRUE(host->waitUntilEnded());
    const auto offlineFind = tool({"find", "undo"});
    EXPECT_EQ(offlineFind.status, 0) << offlineFind.err;
    EXPECT_EQ(offlineFind.err, "Vexmoor is not running: ranked by text only, from the catalog cache.\n");
    EXPECT_NE(offlineFind.out.find("Edit/Undo"), std::string::npos) << offlineFind.out;
    const auto offlineGenerate = tool({"generate", "--install"});
    EXPECT_EQ(offlineGenerate.status, 0) << offlineGenerate.err;
    EXPECT_EQ(offlineGenerate.err, "Vexmoor is not running: generated here, without it.\n");
}

}  // namespace
}  // namespace vexmoor
