#include "SessionTestSupport.hpp"

#include <functional>

namespace vexmoor {
namespace {

using namespace testing;

// What the palette shows for each query, opened afresh for each. (The
// empty palette keeps its suggestions steady from one opening to the next,
// so a palette opened for the first time may suggest others.)
std::vector<std::vector<PaletteSection>> shownFor(PaletteSession& session, ManualExecutor& executor) {
    std::vector<std::vector<PaletteSection>> shown;
    for (const char* query : {"set", "qu", "redo", "rev", "level 3", "/p del", "/fav"}) {
        session.handle(PaletteRequest::open(""));
        session.handle(PaletteInput::textChanged(query));
        shown.push_back(session.state().sections);
        session.handle(PaletteRequest::close());
        executor.runUntilIdle();
    }
    return shown;
}

LearningModel ranRedo(int times, const UsageContext& context) {
    LearningModel model;
    for (int i = 1; i <= times; ++i)
        model.record({.seq = i,
                      .t = at(1718000000 - 100 + i),
                      .item = cmd("Edit", "Redo"),
                      .ctx = context,
                      .query = std::string("re")});
    return model;
}

// The palette keeps its ranker's tables from one opening to the next, and
// makes them again when the engine announces a change to the catalog, the
// library, the learning model or the learning switch: every opening shows
// what a palette opened for the first time shows.
TEST_F(SessionTest, KeptRankingShowsWhatAFirstOpeningShows) {
    settle();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool remakes;  // the tables are made again
    };
    const Step steps[] = {
        {"opened again", [] {}, false},
        {"another context",
         [&] {
             ContextSnapshot context = frontmost();
             context.selection = SelectionKind::midi;
             context.window = WindowKind::keyEditor;
             engine->setContext(context);
             engine->notify(EngineChange::context());
         },
         false},
        {"learning",
         [&] {
             engine->setLearning(ranRedo(6, UsageContext::from(RankingContext::from(engine->context()))));
             engine->notify(EngineChange::learning());
         },
         true},
        {"settings other than learning",
         [&] {
             Settings settings = engine->settings();
             settings.palette.rows = 5;
             engine->setSettings(settings);
             engine->notify(EngineChange::settings());
         },
         false},
        {"learning switched off",
         [&] {
             Settings settings = engine->settings();
             settings.learning.enabled = false;
             engine->setSettings(settings);
             engine->notify(EngineChange::settings());
         },
         true},
        {"catalog",
         [&] {
             Catalog catalog = smallCatalog();
             catalog.commands.push_back(command(11, "MIDI", "Quantize Lengths"));
             catalog.commands.push_back(command(12, "Mixer", "Set Level 5"));
             engine->setCatalog(catalog);
             engine->notify(EngineChange::catalog());
         },
         true},
        {"library",
         [&] {
             Library library;
             library.favorites = {cmd("Mixer", "Set Level 2")};
             library.aliases[cmd("Transport", "Start")] = {"rev go"};
             engine->setLibrary(library);
             engine->notify(EngineChange::library());
         },
         true},
    };
    auto shown = shownFor(*session, executor);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const RankerCache* before = inspect().rankerCache();
        step.change();
        const auto kept = shownFor(*session, executor);
        EXPECT_EQ(inspect().rankerCache() != before, step.remakes);

        auto other = std::make_shared<test::RecordingPresenter>();
        const auto fresh = PaletteSession::make(engine, other, [this] { return now; }, executor);
        EXPECT_EQ(kept, shownFor(*fresh, executor));
        fresh->stop();
        // What remakes the tables changes what is shown, or the test would
        // not tell kept tables that are stale.
        if (step.remakes) {
            EXPECT_NE(kept, shown);
        }
        shown = kept;
    }
}

// The engine announces a library or content change at once and builds the
// index over it on its worker, announcing that index as a catalog change.
// The palette makes its tables once per change, when the new index is in
// place, and shows what a palette opened for the first time shows.
TEST_F(SessionTest, AChangeWhoseIndexFollowsRemakesTheTablesOnce) {
    struct Case {
        const char* name;
        EngineChange notice;
        std::function<void()> buildIndex;  // the engine's worker
    };
    const Case cases[] = {
        {"library", EngineChange::library(),
         [&] {
             Library library;
             library.favorites = {cmd("Mixer", "Set Level 3")};
             engine->setLibrary(library);
         }},
        {"content", EngineChange::content(),
         [&] { engine->setMacros({UserMacro{.id = UUID::random(), .name = "Quantize Twice"}}); }},
    };
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = shownFor(*session, executor);
        const RankerCache* before = inspect().rankerCache();
        ASSERT_NE(before, nullptr);

        engine->notify(c.notice);
        settle();
        EXPECT_EQ(inspect().rankerCache(), before) << "not made again over the index in place";

        c.buildIndex();
        engine->notify(EngineChange::catalog());
        settle();
        const RankerCache* made = inspect().rankerCache();
        EXPECT_NE(made, before) << "made again over the new index";
        EXPECT_EQ(made->index(), engine->sharedSearchIndex());

        const auto kept = shownFor(*session, executor);
        EXPECT_EQ(inspect().rankerCache(), made) << "the openings use what was made";
        EXPECT_NE(kept, shown);
        auto other = std::make_shared<test::RecordingPresenter>();
        const auto fresh = PaletteSession::make(engine, other, [this] { return now; }, executor);
        EXPECT_EQ(kept, shownFor(*fresh, executor));
        fresh->stop();
    }
}

// The first opening after start-up finds the tables made: the catalog's
// arrival made them on a later turn of the event loop.
TEST_F(SessionTest, TablesAreMadeBeforeTheFirstOpening) {
    engine->setCatalog(smallCatalog());
    engine->notify(EngineChange::catalog());
    EXPECT_EQ(inspect().rankerCache(), nullptr);
    settle();
    const RankerCache* made = inspect().rankerCache();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->hasHighlights());
    openWith("quant");
    EXPECT_EQ(inspect().rankerCache(), made);
    EXPECT_FALSE(view().rows().empty());
}

// With a worker, the tables a change makes stale are made there while the
// palette is closed, and taken on the main thread only while the engine
// still holds what they were made from; an opening that comes first makes
// its own, and the late ones are dropped.
TEST_F(SessionTest, TablesMadeOnTheWorkerAreTakenOnlyWhileCurrent) {
    ManualExecutor worker;
    session->stop();
    session = PaletteSession::make(engine, presenter, [this] { return now; }, executor, &worker);
    settle();
    EXPECT_EQ(inspect().rankerCache(), nullptr) << "the first tables too are made on the worker";
    worker.runUntilIdle();
    settle();
    const RankerCache* first = inspect().rankerCache();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->hasHighlights());
    const auto shown = shownFor(*session, executor);
    EXPECT_EQ(inspect().rankerCache(), first) << "the openings use what the worker made";

    const auto changeLearning = [&](int runs) {
        engine->setLearning(ranRedo(runs, UsageContext::from(RankingContext::from(engine->context()))));
        engine->notify(EngineChange::learning());
        settle();
    };
    const auto fresh = [&] {
        auto other = std::make_shared<test::RecordingPresenter>();
        const auto made = PaletteSession::make(engine, other, [this] { return now; }, executor);
        auto rows = shownFor(*made, executor);
        made->stop();
        return rows;
    };

    // A learned run: nothing made on the main thread, then the worker's.
    changeLearning(6);
    EXPECT_EQ(inspect().rankerCache(), first);
    worker.runUntilIdle();
    settle();
    const RankerCache* learned = inspect().rankerCache();
    EXPECT_NE(learned, first);
    EXPECT_EQ(learned->index(), first->index());
    EXPECT_EQ(learned->model(), engine->sharedLearning());
    const auto afterLearning = shownFor(*session, executor);
    EXPECT_NE(afterLearning, shown);
    EXPECT_EQ(afterLearning, fresh());

    // A new index: made on the worker from scratch. Tables that come back
    // made over a model the engine has replaced meanwhile are dropped.
    Library library;
    library.favorites = {cmd("Mixer", "Set Level 3")};
    engine->setLibrary(library);
    engine->notify(EngineChange::catalog());
    settle();
    EXPECT_EQ(inspect().rankerCache(), learned);
    changeLearning(9);
    worker.runUntilIdle();
    engine->setLearning(ranRedo(10, UsageContext::from(RankingContext::from(engine->context()))));
    settle();
    EXPECT_EQ(inspect().rankerCache(), learned) << "made over what the engine no longer holds";
    engine->notify(EngineChange::learning());
    settle();
    worker.runUntilIdle();
    settle();
    const RankerCache* latest = inspect().rankerCache();
    EXPECT_EQ(latest->index(), engine->sharedSearchIndex());
    EXPECT_EQ(latest->model(), engine->sharedLearning());
    EXPECT_EQ(shownFor(*session, executor), fresh());

    // An opening before the worker ran makes its own tables; the worker's
    // come too late and are dropped.
    changeLearning(12);
    openWith("re");
    const RankerCache* opened = inspect().rankerCache();
    EXPECT_NE(opened, latest);
    EXPECT_EQ(opened->model(), engine->sharedLearning());
    request(PaletteRequest::close());
    worker.runUntilIdle();
    settle();
    EXPECT_EQ(inspect().rankerCache(), opened);
    EXPECT_EQ(shownFor(*session, executor), fresh());
}

}  // namespace
}  // namespace vexmoor
