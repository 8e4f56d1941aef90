#include "PaletteServices/Diagnostics/AccessibilityDiagnostics.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "support/FakeAccessibility.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::FakeAccessibility;
using ::testing::ElementsAre;
namespace AXD = AccessibilityDiagnostics;

constexpr std::int32_t pid = 4242;

// Time moves one millisecond per attribute read, so the durations the
// readers report count the reads they timed.
class ReadCountingClock final : public Clock {
public:
    std::chrono::system_clock::time_point wallNow() const override { return {}; }
    BootClock::time_point monotonicNow() const override { return BootClock::time_point(now.load()); }
    mutable std::atomic<BootClock::duration> now{BootClock::duration::zero()};
};

struct Diagnostics : ::testing::Test {
    FakeAccessibility fake;
    test::FakeCubase cubase = test::addCubase(fake, pid);
    ReadCountingClock clock;
    bool trusted = true;

    AXD::Environment environment() {
        AXClient client = fake.client(AXD::timeout);
        client.copyAttributeValue = [this, copy = client.copyAttributeValue](const AXElement& element,
                                                                              std::string_view attribute) {
            clock.now = clock.now.load() + 1ms;
            return copy(element, attribute);
        };
        return {.isTrusted = [this] { return trusted; },
                .client = client,
                .clock = &clock,
                .codeSigning = [] { return CodeSigningInfo{.executable = "/opt/vexmoor/bin/Vexmoor"}; }};
    }
};

TEST_F(Diagnostics, WithoutTrustNothingIsReadButTrustStillReportsTheSignature) {
    trusted = false;
    const auto expectNotTrusted = [](auto&& read) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const DiagnosticError& error) {
            EXPECT_EQ(error, DiagnosticError::notTrusted());
        }
    };
    expectNotTrusted([&] { AXD::windows(environment(), pid, CubaseUITable::us()); });
    expectNotTrusted([&] { AXD::selection(environment(), pid, CubaseUITable::us(), 20); });
    expectNotTrusted([&] { AXD::menuSnapshot(environment(), pid); });
    EXPECT_TRUE(fake.messages().empty());

    EXPECT_EQ(AXD::trust(environment()),
              (AXD::TrustReport{.isTrusted = false, .codeSigning = {.executable = "/opt/vexmoor/bin/Vexmoor"}}));
}

TEST(CodeSigning, LinuxReportsThisProgramsPathAndNoSignature) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    EXPECT_EQ(CodeSigningInfo::current(), (CodeSigningInfo{.executable = self.string()}));
}

TEST_F(Diagnostics, WindowsReportReadsEveryWindowAndTheFocus) {
    const auto focused = fake.add();
    fake.set(focused, "AXRole", {std::string("AXWindow")});
    fake.set(focused, "AXSubrole", {std::string("")});  // empty: left out
    fake.set(focused, "AXTitle", {std::string("Mixer")});
    fake.set(focused, "AXDescription", {true});  // not text: left out
    fake.fail(focused, "AXRoleDescription", AXError::cannotComplete);
    fake.set(focused, "AXSize", {AXOtherValue{"point"}});
    fake.set(cubase.application, "AXFocusedWindow", {FakeAccessibility::handle(focused)});
    fake.set(cubase.mainWindow, "AXRole", {std::string("AXWindow")});
    fake.set(cubase.application, "AXWindows",
             {std::vector<AXValue>{{FakeAccessibility::handle(cubase.mainWindow)}, {FakeAccessibility::handle(focused)}}});
    const auto button = fake.add();
    fake.set(button, "AXRole", {std::string("AXButton")});
    fake.set(button, "AXTitle", {std::string("Play \"now\"")});
    fake.set(cubase.application, "AXFocusedUIElement", {FakeAccessibility::handle(button)});

    const AXD::WindowsReport report = AXD::windows(environment(), pid, CubaseUITable::us());

    const AXD::WindowInfo mixer{.title = "Mixer", .isMain = false, .description = R"(Role="AXWindow" Title="Mixer")"};
    const AXD::WindowInfo project{.title = "Cubase Pro Project - Song 1",
                                  .isMain = true,
                                  .size = AXSize{1440, 900},
                                  .description = R"(Role="AXWindow" Title="Cubase Pro Project - Song 1")"};
    EXPECT_EQ(report.focusedWindow, mixer);
    EXPECT_THAT(report.windows, ElementsAre(project, mixer));
    EXPECT_EQ(report.mainWindowTitle, "Cubase Pro Project - Song 1");
    EXPECT_EQ(report.mainWindowKind, WindowKind::project);
    EXPECT_EQ(report.focusedElement, R"(Role="AXButton" Title="Play "now"")");
    for (const auto& message : fake.messages()) EXPECT_EQ(message.timeout, AXD::timeout) << message.attribute;
}

TEST_F(Diagnostics, WindowsReportOfAnApplicationThatAnswersNothingIsEmptyNotAnError) {
    fake.kill(cubase.application);
    EXPECT_EQ(AXD::windows(environment(), pid, CubaseUITable::us()), AXD::WindowsReport{});
}

TEST_F(Diagnostics, AnElementWithOnlyARoleIsDescribedByThatPairAlone) {
    const auto element = fake.add();
    fake.set(element, "AXRole", {std::string("AXGroup")});
    EXPECT_EQ(AXD::describe(fake.client(AXD::timeout), FakeAccessibility::handle(element)), R"(Role="AXGroup")");
    EXPECT_EQ(AXD::describe(fake.client(AXD::timeout), FakeAccessibility::handle(fake.add())), "");
}

TEST_F(Diagnostics, SelectionFindsTheIndicatorsOnceAndReportsTheLastReadPass) {
    const AXD::SelectionReport report = AXD::selection(environment(), pid, CubaseUITable::us(), 3);
    using SI = SelectionIndicator;
    EXPECT_THAT(report.indicators,
                ElementsAre(AXD::IndicatorState{SI::somethingSelected, {"Edit", "Select", "None"}, true},
                            AXD::IndicatorState{SI::audioSelected, {"Audio", "Open Sample Editor"}, false},
                            AXD::IndicatorState{SI::midiSelected, {"MIDI", "Functions", "Legato"}, true}));
    EXPECT_EQ(report.undoTitle, "Undo Delete");
    EXPECT_EQ(report.selection, SelectionKind::midi);
    // One pass reads three enabled states and the undo title.
    EXPECT_EQ(report.averageRead, 4ms);
    EXPECT_GT(report.discovery, 0ms);

    // Between passes Cubase changes: the last pass is what counts.
    auto env = environment();
    int enabledReads = 0;
    env.client.copyAttributeValue = [&, copy = env.client.copyAttributeValue](const AXElement& element,
                                                                             std::string_view attribute) {
        if (attribute == "AXEnabled" && element.identity() == cubase.legato && ++enabledReads == 2) {
            fake.set(cubase.legato, "AXEnabled", {false});
        }
        return copy(element, attribute);
    };
    EXPECT_EQ(AXD::selection(env, pid, CubaseUITable::us(), 2).indicators[2].isEnabled, false);
}

TEST_F(Diagnostics, SelectionWithFewerReadsThanOneMakesOnePass) {
    for (const int reads : {0, -5}) {
        const AXD::SelectionReport report = AXD::selection(environment(), pid, CubaseUITable::us(), reads);
        EXPECT_EQ(report.averageRead, 4ms) << reads;
    }
}

TEST_F(Diagnostics, SelectionMatchesPrefixesAndNormalizedTitlesAndLeavesOutUntabledIndicators) {
    CubaseUITable table = CubaseUITable::us();
    table.indicatorPaths.erase(SelectionIndicator::midiSelected);
    table.indicatorPaths[SelectionIndicator::somethingSelected] = {"edit", "Sel*", "NONE…"};
    table.indicatorPaths[SelectionIndicator::audioSelected] = {"Audio", "Missing Item"};

    const AXD::SelectionReport report = AXD::selection(environment(), pid, table, 1);
    ASSERT_EQ(report.indicators.size(), 2u);
    EXPECT_EQ(report.indicators[0].isEnabled, true);
    EXPECT_EQ(report.indicators[1].isEnabled, std::nullopt);
    // Something is selected, neither audio nor MIDI known: the kind hangs on
    // unknown states.
    EXPECT_EQ(report.selection, SelectionKind::unknown);

    // A "*" component is a plain prefix: it does not normalize case.
    table.indicatorPaths[SelectionIndicator::somethingSelected] = {"Edit", "sel*", "None"};
    EXPECT_EQ(AXD::selection(environment(), pid, table, 1).indicators[0].isEnabled, std::nullopt);
}

TEST_F(Diagnostics, SelectionWithoutMenuBarFails) {
    fake.fail(cubase.application, "AXMenuBar", AXError::cannotComplete);
    EXPECT_THROW(
        {
            try {
                AXD::selection(environment(), pid, CubaseUITable::us(), 1);
            } catch (const DiagnosticError& error) {
                EXPECT_EQ(error, DiagnosticError::menuBarUnavailable());
                throw;
            }
        },
        DiagnosticError);
}

TEST_F(Diagnostics, MenuSnapshotWalksEveryLeafToDepthFive) {
    // Six levels below Functions; the walk stops at its depth limit and
    // takes the item there as a leaf.
    auto item = cubase.functionsMenu;
    for (int level = 0; level < 6; ++level) item = fake.addItem(item, "Level " + std::to_string(level));

    const MenuSnapshot snapshot = AXD::menuSnapshot(environment(), pid);
    std::vector<std::string> lines;
    for (const MenuEntry& entry : snapshot.entries) {
        std::string line = entry.isEnabled ? "[x]" : "[ ]";
        for (const auto& title : entry.path) line += " " + title;
        lines.push_back(line);
    }
    EXPECT_THAT(lines, ElementsAre("[x] Cubase About Cubase", "[x] Cubase Preferences...", "[x] Edit Undo Delete",
                                   "[ ] Edit Redo", "[x] Edit Select All", "[x] Edit Select None",
                                   "[ ] Audio Open Sample Editor", "[x] MIDI Functions Legato",
                                   "[x] MIDI Functions Level 0 Level 1 Level 2 Level 3"));
}

TEST_F(Diagnostics, MenuSnapshotFailsWithoutMenuBarOrOnAFatalReadDuringTheWalk) {
    FakeAccessibility noBar;
    noBar.application(pid);
    auto env = environment();
    env.client = noBar.client(AXD::timeout);
    EXPECT_THROW(AXD::menuSnapshot(env, pid), DiagnosticError);

    fake.fail(cubase.functionsMenu, "AXChildren", AXError::cannotComplete);
    try {
        AXD::menuSnapshot(environment(), pid);
        ADD_FAILURE() << "no error";
    } catch (const DiagnosticError& error) {
        EXPECT_EQ(error, DiagnosticError::menuBarUnavailable());
    }
}

}  // namespace
}  // namespace vexmoor
