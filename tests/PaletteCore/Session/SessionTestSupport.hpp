#pragma once

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "kit/RecordingPresenter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {

// The tests' view of a session's internals: the members its other parts
// use, and its stored state.
struct PaletteSessionInspector {
    PaletteSession& s;

    const std::vector<SectionModel>& sections() const { return s.sections_; }
    const SessionMode& mode() const { return s.mode_; }
    const std::vector<ModeFrame>& stack() const { return s.stack_; }
    const std::optional<std::string>& selectedRowID() const { return s.selectedRowID_; }
    std::int64_t queryRevision() const { return s.queryRevision_; }
    std::int64_t openingID() const { return s.openingID_; }
    const std::unordered_set<ItemRef>& availabilityDisabled() const { return s.availabilityDisabled_; }
    bool availabilityReliable() const { return s.availabilityReliable_; }
    const std::unordered_set<CommandKey>& availabilityRequested() const { return s.availabilityRequested_; }
    bool hasRanker() const { return s.lastRanker_.has_value(); }
    const RankerCache* rankerCache() const { return s.rankerCache_.get(); }
    std::size_t runningTasks() const { return s.tasks_.size(); }
    const ContextSnapshot& liveContext() const { return s.liveContext_; }
    const std::vector<ItemRef>& previousSuggestions() const { return s.previousSuggestions_; }

    void push(SessionMode mode, std::string query) { s.push(std::move(mode), std::move(query), std::nullopt); }
    void popFrame() { s.popFrame(); }
    void enterSlotPicker(PickerTarget target) { s.enterSlotPicker(std::move(target)); }
    bool select(std::string_view id) { return s.select(id); }
    void setSelection(std::optional<std::string> id) { s.selectedRowID_ = std::move(id); }
    void moveSelection(std::int64_t delta, bool wraps) { s.moveSelection(delta, wraps); }
    std::optional<RowModel> selectedRow() const { return s.selectedRow(); }
    std::vector<RowModel> displayedRows() const { return s.displayedRows(); }
    void requestAvailability(const std::vector<CommandKey>& keys) { s.requestAvailability(keys); }
    void runPinned(ExecutionRequest request) { s.runPinned(std::move(request)); }
    void runAgainPinned(const LastRun& run) { s.runAgainPinned(run); }
    void runDetached(ExecutionRequest request) { s.runDetached(std::move(request)); }
    void setQuery(std::string text) {
        s.query_ = std::move(text);
        ++s.queryRevision_;
        s.queryDidChange();
        s.render();
    }
    void render() { s.render(); }
    void setSections(std::vector<SectionModel> sections) { s.sections_ = std::move(sections); }
    void performPanelAction(PanelAction action) { s.performPanelAction(action); }
    void runFix(WarningFix fix) { s.runFix(fix); }
    std::string copyText(const RowModel& row) const { return s.copyText(row); }
};

namespace testing {

inline Date at(std::int64_t seconds) { return *dateFromSecondsSince1970(seconds); }

inline Command command(std::int64_t id, std::string category, std::string name, std::vector<std::string> keys = {}) {
    return Command::make(id, {category, name}, name, std::move(keys));
}

// A small Cubase: a few commands in four categories, a family of four
// numbered commands, two effects and an instrument.
inline Catalog smallCatalog() {
    Catalog catalog;
    catalog.commands = {
        command(1, "Edit", "Undo", {"Command+Z"}),
        command(2, "Edit", "Redo", {"Command+Shift+Z", "Command+Y"}),
        command(3, "Edit", "Select All", {"Command+A"}),
        command(4, "Transport", "Start"),
        command(5, "MIDI", "Quantize"),
        command(6, "Mixer", "Set Level 1"),
        command(7, "Mixer", "Set Level 2"),
        command(8, "Mixer", "Set Level 3"),
        command(9, "Mixer", "Set Level 4"),
        command(10, "Process Plug-in", "UIDDELAY"),
    };
    catalog.plugins = {
        Plugin::make("UIDDELAY", "Delay Pro", "V", {"Fx", "Delay"}, PluginFormat::vst3),
        Plugin::make("UIDREVERB", "Reverb Hall", "V", {"Fx"}, PluginFormat::vst3),
        Plugin::make("UIDSYNTH", "Synth One", "W", {"Instrument", "Synth"}, PluginFormat::vst2),
    };
    return catalog;
}

inline ItemRef cmd(std::string category, std::string name) { return ItemRef::command(category, name); }

// A session over a preview engine and a recording presenter, on a manual
// executor and a clock the test sets.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        EngineStatus status;
        status.connection = ConnectionState::connected;
        engine->setStatus(status);
        engine->setCatalog(smallCatalog());
        engine->setContext(frontmost());
        session = PaletteSession::make(engine, presenter, [this] { return now; }, executor);
    }

    // A call a test left held would wait for ever, and its waiting request
    // would keep session and engine alive.
    ~SessionTest() override {
        engine->releaseAll();
        executor.runUntilIdle();
    }

    // Cubase in front with a settled audio track and 16 insert slots.
    static ContextSnapshot frontmost() {
        return {.settled = true,
                .track = TrackInfo{.uid = "T1", .name = "Bass", .kind = TrackKind::audio},
                .selection = SelectionKind::audio,
                .window = WindowKind::project,
                .isCubaseFrontmost = true};
    }

    PaletteSessionInspector inspect() { return {*session}; }
    void request(const PaletteRequest& r) { session->handle(r); }
    void input(const PaletteInput& i) { session->handle(i); }
    void type(std::string text) { session->handle(PaletteInput::textChanged(std::move(text))); }
    void openWith(std::string text = "") { request(PaletteRequest::open(std::move(text))); }
    void settle() { executor.runUntilIdle(); }

    const PaletteViewState& view() const { return session->state(); }
    // The ids of the rendered rows, in order.
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const PaletteRow& row : view().rows()) ids.push_back(row.id);
        return ids;
    }
    std::vector<std::string> sectionIDs() const {
        std::vector<std::string> ids;
        for (const PaletteSection& section : view().sections) ids.push_back(section.id);
        return ids;
    }
    const PaletteRow* row(std::string_view id) const {
        for (const PaletteSection& section : view().sections)
            for (const PaletteRow& r : section.rows)
                if (r.id == id) return &r;
        return nullptr;
    }
    // The title of the single message row shown, or "" without one.
    std::string message() const {
        const PaletteRow* r = row("msg");
        return r ? r->title : "";
    }

    ManualExecutor executor;
    Date now = at(1718000000);
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<test::RecordingPresenter> presenter = std::make_shared<test::RecordingPresenter>();
    std::shared_ptr<PaletteSession> session;
};

}  // namespace testing
}  // namespace vexmoor
