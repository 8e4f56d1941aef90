#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "kit/RecordingPresenter.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

const Date now = *dateFromSecondsSince1970(1718000000);

// What the palette shows for a few queries, opened afresh for each. (The
// empty palette keeps its suggestions from one opening to the next, so a
// palette opened for the first time may suggest others.)
std::vector<std::vector<PaletteSection>> shownFor(PaletteSession& session, ManualExecutor& main) {
    std::vector<std::vector<PaletteSection>> shown;
    for (const char* query : {"level", "set 1", "quant", "/fav"}) {
        session.handle(PaletteRequest::open(""));
        session.handle(PaletteInput::textChanged(query));
        shown.push_back(session.state().sections);
        session.handle(PaletteRequest::close());
        main.runUntilIdle();
    }
    return shown;
}

// Runs of the first `runs` commands, one each, ending a minute before now.
LearningModel ranFirst(int runs) {
    LearningModel model;
    for (int i = 1; i <= runs; ++i)
        model.record({.seq = i,
                      .t = now - std::chrono::seconds(60 + runs - i),
                      .item = ItemRef::command("Mixer", "Set Level " + std::to_string(i % 40 + 1)),
                      .ctx = {SelectionKind::audio, WindowKind::project, TrackKind::audio},
                      .query = std::string("set")});
    return model;
}

// The palette's tables made on a worker thread while the main thread keeps
// changing the engine and opening the palette: no two threads touch one
// table unguarded (the thread sanitizer's build runs this), and what the
// palette shows in the end is what a palette opened afresh shows.
TEST(PaletteSessionWorkerTest, TablesMadeOnAWorkerThreadEndAsAFreshPaletteShows) {
    ManualExecutor main;
    auto engine = std::make_shared<PreviewEngine>();
    EngineStatus status;
    status.connection = ConnectionState::connected;
    engine->setStatus(status);
    Catalog catalog;
    for (std::int64_t i = 1; i <= 400; ++i) {
        const std::string name = "Set Level " + std::to_string(i);
        catalog.commands.push_back(Command::make(i, {i % 2 ? "Mixer" : "MIDI", name}, name, {}));
    }
    catalog.commands.push_back(Command::make(401, {"MIDI", "Quantize"}, "Quantize", {}));
    engine->setCatalog(catalog);
    engine->setContext({.settled = true,
                        .track = TrackInfo{.uid = "T1", .name = "Bass", .kind = TrackKind::audio},
                        .selection = SelectionKind::audio,
                        .window = WindowKind::project,
                        .isCubaseFrontmost = true});
    const auto presenter = std::make_shared<test::RecordingPresenter>();

    std::vector<std::vector<PaletteSection>> shown;
    {
        SerialQueue worker("test.palette-tables");
        const auto session = PaletteSession::make(engine, presenter, [] { return now; }, main, &worker);
        for (int round = 1; round <= 60; ++round) {
            engine->setLearning(ranFirst(round));
            engine->notify(EngineChange::learning());
            if (round % 7 == 0) {
                Library library;
                library.favorites = {ItemRef::command("MIDI", "Set Level " + std::to_string(round))};
                engine->setLibrary(library);
                engine->notify(EngineChange::catalog());
            }
            main.runUntilIdle();
            // Now and then the palette opens before the worker is done.
            if (round % 3 == 0) {
                session->handle(PaletteRequest::open(""));
                session->handle(PaletteInput::textChanged("set"));
                session->handle(PaletteRequest::close());
            }
            main.runUntilIdle();
        }
        // Everything the worker was given, then what it handed back.
        std::promise<void> drained;
        worker.post([&drained] { drained.set_value(); });
        drained.get_future().wait();
        main.runUntilIdle();
        shown = shownFor(*session, main);
        session->stop();
    }
    main.runUntilIdle();

    const auto fresh = PaletteSession::make(engine, std::make_shared<test::RecordingPresenter>(),
                                            [] { return now; }, main);
    EXPECT_EQ(shown, shownFor(*fresh, main));
    fresh->stop();
    main.runUntilIdle();
}

}  // namespace
}  // namespace vexmoor
