/*
 * Runs LagProbe and the diagnostics backend against a fake accessibility tree and a virtual clock,
 * so timings are exact and nothing sleeps. The fixture's environment wraps the fake client so that
 * each title read of Cubase's undo item moves the clock by readTime, and the probe's pause moves
 * it by the requested amount. Building a LagProbe does the set-up and throws DiagnosticError when
 * it fails. run() then samples that title until a deadline or the stop test ends it.
 */
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/Diagnostics/LagProbe.hpp"
#include "kit/VirtualTime.hpp"
#include "support/FakeAccessibility.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using test::FakeAccessibility;
namespace AXD = AccessibilityDiagnostics;

// Process id under which addCubase registers the fake Cubase; every probe and backend call is
// given the same one.
constexpr std::int32_t probedPid = 4242;

// Turns a clock reading into seconds as a double, the unit of LagSample's start and duration.
double seconds(BootClock::time_point time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// Cubase on virtual time: a read of the undo item's title takes
// `readTime`, and the probe's pause moves the clock instead of sleeping.
struct LagProbeTest : ::testing::Test {
    test::VirtualTime time;
    FakeAccessibility fake;
    test::FakeCubase cubase = test::addCubase(fake, probedPid);
    bool trusted = true;
    // Simulated cost of one undo-title read; the wrapper reads it on every call, so a test may
    // change it after the probe exists.
    std::chrono::nanoseconds readTime = 3ms;
    int titleReads = 0;

    AXD::Environment environment() {
        AXClient client = fake.client(AXD::timeout);
        // The original copy function is captured by value, so the wrapper calls it rather than
        // itself, and its result is passed on untouched.
        client.copyAttributeValue = [this, copy = client.copyAttributeValue](const AXElement& element,
                                                                             std::string_view attribute) {
            // Only the undo item's title costs time, so each sample's duration equals readTime,
            // while other reads take none.
            if (attribute == AXAttribute::title && element.identity() == cubase.undo) {
                ++titleReads;
                time.clock().advance(readTime);
            }
            return copy(element, attribute);
        };
        // isTrusted reads the field on each call, so a test can revoke trust after the backend
        // exists; sleep advances the virtual clock instead of blocking.
        return {.isTrusted = [this] { return trusted; },
                .client = client,
                .clock = &time.clock(),
                .codeSigning = [] { return CodeSigningInfo{}; },
                .sleep = [this](std::chrono::nanoseconds pause) { time.clock().advance(pause); }};
    }
};

// Each case starts from a new fake and a newly added Cubase, since a prepare step leaves the tree
// broken for later cases.
TEST_F(LagProbeTest, SetUpFailsWithTheDiagnosticError) {
    struct Case {
        const char* name;
        void (*prepare)(LagProbeTest&);
        DiagnosticError expected;
    };
    const Case cases[] = {
        {"not trusted", [](LagProbeTest& t) { t.trusted = false; }, DiagnosticError::notTrusted()},
        {"no menu bar",
         [](LagProbeTest& t) { t.fake.fail(t.cubase.application, "AXMenuBar", AXError::cannotComplete); },
         DiagnosticError::menuBarUnavailable()},
        {"menu bar not an element",
         [](LagProbeTest& t) { t.fake.set(t.cubase.application, "AXMenuBar", {std::string("bar")}); },
         DiagnosticError::menuBarUnavailable()},
        {"no undo item", [](LagProbeTest& t) { t.fake.kill(t.cubase.undo); },
         DiagnosticError::menuItemNotFound({"Edit", "Undo*"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LagProbeTest& t = *this;
        FakeAccessibility fresh;
        t.fake = fresh;
        // Re-adding Cubase gives new element identities; storing them in cubase keeps the
        // wrapper's comparison with cubase.undo aimed at the live item.
        t.cubase = test::addCubase(t.fake, probedPid);
        t.trusted = true;
        c.prepare(t);
        try {
            // Construction alone must throw, so reaching the next line means set-up wrongly
            // succeeded.
            LagProbe probe(environment(), probedPid, CubaseUITable::us());
            ADD_FAILURE() << "no error";
        } catch (const DiagnosticError& error) {
            EXPECT_EQ(error, c.expected);
        }
    }
}

TEST_F(LagProbeTest, ReadsUntilTheDeadlinePausingBetweenReads) {
    const LagProbe probe(environment(), probedPid, CubaseUITable::us());
    titleReads = 0;  // finding the item read its title once
    const double start = seconds(time.clock().monotonicNow());

    // 3 ms read + 5 ms pause: reads begin at 0, 8, ..., 96 ms; at 104 ms
    // the deadline of 100 ms has passed.
    const auto samples = probe.run(0.1, 0.005, [] { return false; });
    ASSERT_EQ(samples.size(), 13u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Sample i starts i × 8 ms after the first (read plus pause) and lasts exactly the 3 ms
        // read.
        EXPECT_NEAR(samples[i].start - start, 0.008 * static_cast<double>(i), 1e-9) << i;
        EXPECT_NEAR(samples[i].duration, 0.003, 1e-9) << i;
    }
    EXPECT_EQ(titleReads, 13);
    // Every read carries the probe's own time-out.
    for (const auto& message : fake.messages()) EXPECT_EQ(message.timeout, LagProbe::timeout) << message.attribute;
}

TEST_F(LagProbeTest, StopTestIsAskedBeforeTheFirstReadAndAfterEachPause) {
    const LagProbe probe(environment(), probedPid, CubaseUITable::us());
    fake.clearMessages();

    // A stop test that is true at once and a zero deadline both end the run before any read, so
    // not one message reaches the fake.
    EXPECT_TRUE(probe.run(10, 0.005, [] { return true; }).empty());
    EXPECT_TRUE(probe.run(0, 0.005, [] { return false; }).empty());
    EXPECT_TRUE(fake.messages().empty());

    int asked = 0;
    // Calls 1 to 3 of the stop test return false and allow three reads. Call 4, after the third
    // pause, returns true, so asked ends at 4 with three samples.
    EXPECT_EQ(probe.run(10, 0.005, [&] { return ++asked > 3; }).size(), 3u);
    EXPECT_EQ(asked, 4);
}

TEST_F(LagProbeTest, AFailedReadStillCountsWithItsDuration) {
    const LagProbe probe(environment(), probedPid, CubaseUITable::us());
    fake.fail(cubase.undo, "AXTitle", AXError::cannotComplete);
    readTime = 2s;  // the time-out

    // The first read fails after 2 s and the pause ends at 2.005 s, still before the 3 s deadline.
    // So a second read runs to 4.005 s, and then the deadline has passed. Both failed reads are
    // kept as samples.
    const auto samples = probe.run(3, 0.005, [] { return false; });
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].duration, 2.0, 1e-9);
    EXPECT_NEAR(samples[1].duration, 2.0, 1e-9);
}

// The backend's readers over a given environment pass the probe the stop
// test, the seconds and a 5 ms pause.
TEST_F(LagProbeTest, BackendMeasurementUsesTheProbe) {
    const auto backend = CLIDiagnosticsBackend::readers(environment());
    EXPECT_TRUE(backend.measureLag(probedPid, CubaseUITable::us(), 20, [] { return true; }).empty());
    EXPECT_EQ(titleReads, 1);  // finding the item, no sample

    const auto samples = backend.measureLag(probedPid, CubaseUITable::us(), 0.1, [] { return false; });
    EXPECT_EQ(samples.size(), 13u);

    // Trust is checked again on the next measurement, so revoking it makes that call throw.
    trusted = false;
    EXPECT_THROW(backend.measureLag(probedPid, CubaseUITable::us(), 1, [] { return false; }), DiagnosticError);
}

TEST_F(LagProbeTest, BackendSelectionMakesTwentyReadPasses) {
    const auto backend = CLIDiagnosticsBackend::readers(environment());
    fake.clearMessages();
    const auto report = backend.selection(probedPid, CubaseUITable::us());
    EXPECT_EQ(report.selection, SelectionKind::midi);
    int enabledReads = 0;
    // Only AXEnabled reads of cubase.selectNone are counted; other reads made in each pass do not
    // affect the total of twenty.
    for (const auto& message : fake.messages())
        enabledReads += message.element == cubase.selectNone && message.attribute == "AXEnabled" ? 1 : 0;
    EXPECT_EQ(enabledReads, 20);
}

}  // namespace
}  // namespace vexmoor
