#include "PaletteCore/Engine/ExecutionOutcome.hpp"
#include "PaletteCore/Engine/ExecutionRequest.hpp"
#include "PaletteCore/Engine/PaletteRequest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

namespace vexmoor {

void PrintTo(const ExecutionOutcome& outcome, std::ostream* out) { *out << outcome.description(); }

namespace {

template <class T>
void expectSame(const T& a, const T& b) {
    EXPECT_TRUE(a == b);
    EXPECT_EQ(std::hash<T>{}(a), std::hash<T>{}(b));
}

template <class T>
void expectDifferent(const T& a, const T& b) {
    EXPECT_FALSE(a == b);
    EXPECT_NE(std::hash<T>{}(a), std::hash<T>{}(b));
}

TEST(ExecutionRequest, TimesIsHeldWithinOneToNinetyNine) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const std::pair<std::int64_t, std::int64_t> rows[] = {
        {0, 1}, {-5, 1}, {1, 1}, {2, 2}, {99, 99}, {100, 99}, {150, 99}, {500, 99}, {max, 99}, {min, 1},
    };
    for (const auto& [times, runs] : rows) {
        SCOPED_TRACE(times);
        EXPECT_EQ(ExecutionRequest{.times = times}.clampedTimes(), runs);
    }
}

TEST(ExecutionRequest, EqualByEveryFieldOriginPayloadIncluded) {
    const UsageContext audio{.selection = SelectionKind::audio, .window = WindowKind::project};
    const ExecutionRequest base{.ref = ItemRef::command("Edit", "Undo"),
                                .origin = ExecutionRequest::Origin::palette(std::nullopt, audio)};
    expectSame(base, ExecutionRequest{.ref = ItemRef::command("Edit", "Undo"),
                                      .origin = ExecutionRequest::Origin::palette(std::nullopt, audio)});

    const struct {
        const char* name;
        std::function<void(ExecutionRequest&)> change;
    } rows[] = {
        {"origin context", [](auto& r) { r.origin = ExecutionRequest::Origin::palette(std::nullopt, {}); }},
        {"empty query", [&](auto& r) { r.origin = ExecutionRequest::Origin::palette("", audio); }},
        {"origin kind", [](auto& r) { r.origin = ExecutionRequest::Origin::cli(); }},
        {"ref", [](auto& r) { r.ref = ItemRef::command("Edit", "Redo"); }},
        {"placement", [](auto& r) { r.placement = PluginPlacement::firstGap(); }},
        {"times", [](auto& r) { r.times = 2; }},
        {"processAudio", [](auto& r) { r.processAudio = true; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutionRequest changed = base;
        row.change(changed);
        expectDifferent(base, changed);
    }

    ExecutionRequest ifEmpty = base, replace = base;
    ifEmpty.placement = PluginPlacement::ifEmpty(3);
    replace.placement = PluginPlacement::replace(3);
    expectDifferent(ifEmpty, replace);
}

TEST(ExecutionOutcome, EqualByCaseAndPayload) {
    expectSame(ExecutionOutcome::done(), ExecutionOutcome::done());
    expectDifferent(ExecutionOutcome::done(), ExecutionOutcome::done(0));
    expectDifferent(ExecutionOutcome::failed(PaletteErrorCode::timeout),
                    ExecutionOutcome::failed(PaletteErrorCode::timeout, ""));
    expectDifferent(ExecutionOutcome::failed(PaletteErrorCode::timeout),
                    ExecutionOutcome::failed(PaletteErrorCode::cancelled));
    expectDifferent(ExecutionOutcome::cancelled(), ExecutionOutcome::failed(PaletteErrorCode::cancelled));

    EXPECT_EQ(ExecutionOutcome::done(3).description(), "done(slot: 3)");
    EXPECT_EQ(ExecutionOutcome::done().description(), "done(slot: nil)");
    EXPECT_EQ(ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot, "full").description(),
              "failed(noFreeSlot, detail: \"full\")");
    EXPECT_EQ(ExecutionOutcome::cancelled().description(), "cancelled");
}

TEST(PaletteRequest, OnlyOpenCarriesItsText) {
    expectDifferent(PaletteRequest::open("eq"), PaletteRequest::open("EQ"));
    expectDifferent(PaletteRequest::open(""), PaletteRequest::toggle());
    expectSame(PaletteRequest::close(), PaletteRequest{PaletteRequest::Kind::close, "stale"});
}

}  // namespace
}  // namespace vexmoor
