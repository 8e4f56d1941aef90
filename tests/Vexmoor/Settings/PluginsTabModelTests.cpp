/*
 * Tests for the settings window's Plug-ins tab model and the chain editor, run against a preview
 * engine wrapped by a FailingEngine. The FailingEngine counts calls by name in `calls`, and an
 * exception stored under a call's name in `failures` makes that call fail. Each test builds a
 * PluginsRig, acts through the tab model, then checks the engine's state, the settings model's
 * mirror of it, the banner and the engine call counts. Asynchronous saves run on a ManualExecutor.
 * A held engine call keeps a save pending, so tests can edit, save again or drop the model before
 * the engine answers.
 */
#include "Vexmoor/Settings/PluginsTabModel.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using settingskit::KitSystem;
using PluginsBannerKind = SettingsModel::Banner::Kind;
using Hidden = Library::HiddenEntry;

const ItemRef pluginsA = ItemRef::plugin("A");
const ItemRef pluginsB = ItemRef::plugin("B");
// Unlike the two above, this refers to a command rather than a plug-in; HiddenPlugins relies on
// that to show that non-plug-in entries are left out of hiddenPlugins().
const ItemRef pluginsC = ItemRef::command(CommandKey{"Edit", "Undo"});

// A settings model over the preview engine with a stored library, one
// stored chain and a selected track whose inserts hold two plug-ins.
struct PluginsRig {
    // Spawned tasks advance only when runUntilIdle is called, which keeps every asynchronous step
    // under the test's control.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // The model talks to this wrapper, so injected failures and call counts apply to its calls,
    // while tests change `preview` directly to alter state behind the model's back.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    KitSystem system;
    std::shared_ptr<SettingsModel> model;
    // A random id per rig; tests compare ids to tell a chain replaced in place from a newly added
    // one.
    PluginChain stored{.id = UUID::random(), .name = "Vocals", .uids = {"A", "B"}};

    explicit PluginsRig(Library library = {}) {
        preview->setLibrary(std::move(library));
        preview->setChains({stored});
        ContextSnapshot context;
        // Slot 0 holds an instrument and slot 2 is empty; saving the inserts is expected to yield
        // only A then B from these slots.
        context.slots = {
            SlotState{.index = 0, .pluginName = "Synth", .uid = std::string("S")},
            SlotState{.index = 1, .pluginName = "Echo", .uid = std::string("A")},
            SlotState{.index = 2},
            SlotState{.index = 3, .pluginName = "Comp", .uid = std::string("B")},
        };
        preview->setContext(context);
        // Built last, so the engine already holds the library, the chain and the context when the
        // model is made.
        model = SettingsModel::make(engine, system.make(), KeyComboFormatter{});
    }
    PluginsTabModel& tab() { return model->pluginsTab(); }
    // Returns an empty string when there is no banner, so text comparisons work without
    // dereferencing an empty optional.
    std::string bannerText() const { return model->banner() ? model->banner()->text : ""; }
    // A task blocked on a held engine call is still pending when this returns; only releasing the
    // call and draining again finishes it.
    void run(Task<void> work) {
        spawn(executor, std::move(work));
        executor.runUntilIdle();
    }
    // Starts saving the inserts under `name` with the engine's answer held.
    void startHeldSave(const std::string& name) {
        // Held before the save starts, so the engine's answer cannot arrive during run() and the
        // save stays in flight after it returns.
        preview->hold(PreviewEngine::Call::saveInsertsAsChain);
        tab().setInsertsName(name);
        run(tab().saveInsertsAsChain());
    }
    // Lets the held save answer; false when none was held.
    [[nodiscard]] bool releaseSave() {
        if (!preview->release(PreviewEngine::Call::saveInsertsAsChain))
            return false;
        // Drains the executor so the save's remaining steps run before the caller checks the
        // outcome.
        executor.runUntilIdle();
        return true;
    }
};

TEST(PluginsTabModelTest, FavoritesToggleAndMove) {
    struct Case {
        const char* name;
        std::vector<ItemRef> favorites;
        std::function<void(PluginsTabModel&)> act;
        std::vector<ItemRef> expected;
        // Number of updateLibrary writes expected; 0 for out-of-range moves, which must leave the
        // list alone without writing at all.
        int engineCalls;
    } cases[] = {
        {"toggle appends a new favorite at the end", {pluginsA, pluginsB},
         [](PluginsTabModel& t) { t.toggleFavorite(pluginsC); }, {pluginsA, pluginsB, pluginsC}, 1},
        {"toggle removes and keeps the order", {pluginsA, pluginsB, pluginsC},
         [](PluginsTabModel& t) { t.toggleFavorite(pluginsB); }, {pluginsA, pluginsC}, 1},
        {"toggle removes only the first of a repeat", {pluginsA, pluginsB, pluginsA},
         [](PluginsTabModel& t) { t.toggleFavorite(pluginsA); }, {pluginsB, pluginsA}, 1},
        {"move up exchanges with the one above", {pluginsA, pluginsB, pluginsC},
         [](PluginsTabModel& t) { t.moveFavorite(1, -1); }, {pluginsB, pluginsA, pluginsC}, 1},
        {"a step of two leaves the middle one", {pluginsA, pluginsB, pluginsC},
         [](PluginsTabModel& t) { t.moveFavorite(0, 2); }, {pluginsC, pluginsB, pluginsA}, 1},
        {"move above the first", {pluginsA, pluginsB, pluginsC}, [](PluginsTabModel& t) { t.moveFavorite(0, -1); },
         {pluginsA, pluginsB, pluginsC}, 0},
        {"move below the last", {pluginsA, pluginsB, pluginsC}, [](PluginsTabModel& t) { t.moveFavorite(2, 1); },
         {pluginsA, pluginsB, pluginsC}, 0},
        {"negative position", {pluginsA, pluginsB}, [](PluginsTabModel& t) { t.moveFavorite(-1, 1); },
         {pluginsA, pluginsB}, 0},
    };
    // moveFavorite exchanges the two entries, so in the case with a step of two, A and C trade
    // places, {A,B,C} becomes {C,B,A}, and B stays put.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps the call counts and banner from leaking between cases.
        PluginsRig rig(Library{.favorites = c.favorites});
        c.act(rig.tab());
        EXPECT_EQ(rig.preview->library().favorites, c.expected);
        // Both the engine's library and the model's mirror must agree after each edit.
        EXPECT_EQ(rig.model->library().favorites, c.expected);
        EXPECT_EQ(rig.engine->calls["updateLibrary"], c.engineCalls);
        EXPECT_FALSE(rig.model->banner());
    }
}

// The palette may have removed favorites since the mirror was read: the
// bounds that count are those of the library being edited.
TEST(PluginsTabModelTest, MoveFavoriteChecksBoundsOfTheEngineLibrary) {
    PluginsRig rig(Library{.favorites = {pluginsA, pluginsB, pluginsC}});
    PluginsTabModel& tab = rig.tab();
    // The mirror still lists three favorites; the engine now has one.
    rig.preview->setLibrary(Library{.favorites = {pluginsA}});
    // Index 2 is in range for the mirror, so this reaches updateLibrary, but the engine's list has
    // one entry. Nothing moves, and the mirror then takes the engine's {A}.
    tab.moveFavorite(2, -1);
    EXPECT_EQ(rig.preview->library().favorites, std::vector{pluginsA});
    EXPECT_EQ(rig.model->library().favorites, std::vector{pluginsA});
    tab.moveFavorite(0, 1);  // now past the end of the mirror too
    // Only the first move wrote; the second is refused against the refreshed one-entry mirror
    // before any engine call.
    EXPECT_EQ(rig.engine->calls["updateLibrary"], 1);
}

TEST(PluginsTabModelTest, HiddenPlugins) {
    const Hidden hiddenA = Hidden::item(pluginsA);
    PluginsRig rig(Library{
        .favorites = {pluginsB},
        .hidden = {Hidden::category("Edit"), hiddenA, Hidden::item(pluginsC), Hidden::item(ItemRef::plugin("Z")),
                   hiddenA},
    });
    PluginsTabModel& tab = rig.tab();
    // Categories and other kinds of items are not plug-ins; repeats stay.
    EXPECT_EQ(tab.hiddenPlugins(), (std::vector<std::string>{"A", "Z", "A"}));

    // Both repeated A entries go, not just the first, unlike toggleFavorite, which removes only
    // the first repeat.
    tab.unhide("A");
    EXPECT_EQ(tab.hiddenPlugins(), std::vector<std::string>{"Z"});
    // Non-plug-in entries such as the category keep their place.
    EXPECT_EQ(rig.preview->library().hidden.front(), Hidden::category("Edit"));

    tab.hide("B");
    // Hiding a plug-in that is already hidden adds no second entry, though repeats already stored
    // are listed as they are.
    tab.hide("B");
    EXPECT_EQ(tab.hiddenPlugins(), (std::vector<std::string>{"Z", "B"}));
    EXPECT_EQ(rig.model->library().favorites, std::vector{pluginsB});  // a hidden favorite stays one
}

TEST(PluginsTabModelTest, FailedLibraryEditShowsTheEngineLibrary) {
    PluginsRig rig(Library{.favorites = {pluginsA}});
    PluginsTabModel& tab = rig.tab();
    // The engine changed meanwhile; the refused write leaves it as it is.
    rig.preview->setLibrary(Library{.favorites = {pluginsB}});
    // The path only feeds the error; the test checks the wording shown for a read-only library.
    rig.engine->failures["updateLibrary"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/library.json"));
    tab.hide("A");
    ASSERT_TRUE(rig.model->banner());
    EXPECT_EQ(rig.model->banner()->kind, PluginsBannerKind::failure);
    EXPECT_EQ(rig.bannerText(), "Vexmoor cannot change the favorites, hidden items and aliases: its file comes from a "
                                "newer version of Vexmoor or cannot be read.");
    // After the refused write the mirror shows the engine's library with favorite B, not the A it
    // held before the edit.
    EXPECT_EQ(rig.model->library(), rig.preview->library());
}

TEST(PluginsTabModelTest, SaveEditor) {
    struct Case {
        const char* name;
        bool open;
        std::string chainName;
        std::vector<std::string> uids;
    } refused[] = {
        {"no editor", false, "Drums", {"A"}},
        {"blank name", true, " \t ", {"A"}},
        {"no plug-ins", true, "Drums", {}},
    };
    // Each refused save returns false with no engine call and no banner, and leaves the editor as
    // it was, absent or open.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        PluginsRig rig;
        PluginsTabModel& tab = rig.tab();
        if (c.open) {
            tab.setEditor(std::make_shared<ChainEditorModel>());
            tab.editor()->setName(c.chainName);
            for (const auto& uid : c.uids) tab.editor()->add(uid);
        }
        EXPECT_FALSE(tab.saveEditor());
        EXPECT_EQ(rig.engine->calls["saveChain"], 0);
        EXPECT_EQ(tab.editor() != nullptr, c.open);
        EXPECT_FALSE(rig.model->banner());
    }

    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    // Made from the stored chain, so saving keeps its id and replaces it rather than adding one.
    tab.setEditor(std::make_shared<ChainEditorModel>(rig.stored));
    tab.editor()->setName("  Lead Vocals\t");
    // add appends, so the chain becomes A, B, A.
    tab.editor()->add("A");
    rig.engine->failures["saveChain"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/chains.json"));
    // With saveChain failing, the editor stays open with the untrimmed name and a failure banner
    // is shown.
    EXPECT_FALSE(tab.saveEditor());
    ASSERT_TRUE(tab.editor());  // the user's edits stay
    EXPECT_EQ(tab.editor()->name(), "  Lead Vocals\t");
    EXPECT_EQ(rig.model->banner()->kind, PluginsBannerKind::failure);

    rig.engine->failures.clear();
    // Success closes the editor; the stored name is trimmed while the editor held the blanks.
    EXPECT_TRUE(tab.saveEditor());
    EXPECT_FALSE(tab.editor());
    EXPECT_EQ(rig.bannerText(), "Saved the chain “Lead Vocals”.");
    ASSERT_EQ(rig.model->chains().size(), 1u);  // replaced in place, by id
    EXPECT_EQ(rig.model->chains()[0],
              (PluginChain{.id = rig.stored.id, .name = "Lead Vocals", .uids = {"A", "B", "A"}}));
}

// Closing the window drops the tab model: an open editor whose chain is
// not stored as it stands holds the close, shows the Plug-ins tab and
// stays open with its edits for the user's Save or Cancel.
TEST(PluginsTabModelTest, TheCloseGuardHoldsAnUnsavedChainEditor) {
    struct Case {
        const char* name;
        bool fromStored;
        std::function<void(PluginsRig&, ChainEditorModel&)> edit;
        bool holds;
    } cases[] = {
        {"a new editor left empty", false, [](PluginsRig&, ChainEditorModel& e) { e.setName(" \t"); }, false},
        {"a new editor with a name", false, [](PluginsRig&, ChainEditorModel& e) { e.setName("Drums"); }, true},
        {"a new editor with a plug-in only", false, [](PluginsRig&, ChainEditorModel& e) { e.add("A"); }, true},
        {"a stored chain untouched", true, [](PluginsRig&, ChainEditorModel&) {}, false},
        {"blanks around the stored name", true, [](PluginsRig&, ChainEditorModel& e) { e.setName(" Vocals\t"); },
         false},
        {"renamed", true, [](PluginsRig&, ChainEditorModel& e) { e.setName("Lead"); }, true},
        {"reordered", true, [](PluginsRig&, ChainEditorModel& e) { e.move(0, 1); }, true},
        {"reordered and back", true,
         [](PluginsRig&, ChainEditorModel& e) {
             e.move(0, 1);
             e.move(0, 1);
         },
         false},
        {"its stored chain is gone", true,
         [](PluginsRig& rig, ChainEditorModel&) {
             rig.preview->setChains({});
             // Tells the model the engine content changed, so its chain list drops the stored
             // chain; the editor's chain then matches nothing stored.
             rig.model->engineDidChange(EngineChange::content());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginsRig rig;
        PluginsTabModel& tab = rig.tab();
        // With no editor open, nothing holds the close.
        EXPECT_TRUE(rig.model->shouldClose()) << "no editor open";
        auto editor = std::make_shared<ChainEditorModel>(c.fromStored ? std::optional(rig.stored) : std::nullopt);
        tab.setEditor(editor);
        c.edit(rig, *editor);
        // Switching away first shows whether a held close brings the Plug-ins tab back.
        rig.model->setSelectedTab(SettingsTab::support);
        // Blank-only names count as empty, names are compared trimmed, and a reorder that returns
        // to the stored order counts as unchanged.
        EXPECT_EQ(tab.hasUnsavedWork(), c.holds);
        EXPECT_EQ(rig.model->shouldClose(), !c.holds);
        EXPECT_EQ(rig.model->selectedTab(), c.holds ? SettingsTab::plugins : SettingsTab::support);
        EXPECT_EQ(tab.editor(), editor.get()) << "the sheet stays open with its edits";
        EXPECT_EQ(rig.engine->calls["saveChain"], 0);
    }

    // Save or Cancel lets the window close.
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    tab.setEditor(std::make_shared<ChainEditorModel>(rig.stored));
    tab.editor()->setName("Lead");
    EXPECT_FALSE(rig.model->shouldClose());
    // Saving stores the chain as it stands, so the close no longer holds.
    ASSERT_TRUE(tab.saveEditor());
    EXPECT_TRUE(rig.model->shouldClose());
    tab.setEditor(std::make_shared<ChainEditorModel>(rig.model->chains()[0]));
    tab.editor()->add("B");
    EXPECT_FALSE(rig.model->shouldClose());
    // Clearing the editor acts as Cancel and drops the unsaved edit made just before.
    tab.setEditor(nullptr);
    EXPECT_TRUE(rig.model->shouldClose());
}

TEST(PluginsTabModelTest, SaveInsertsAsChain) {
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    tab.setNamingInserts(true);
    tab.setInsertsName("   ");
    // A blank name is refused before any engine call; the naming prompt stays open with its text.
    rig.run(tab.saveInsertsAsChain());
    EXPECT_TRUE(tab.isNamingInserts());
    EXPECT_EQ(tab.insertsName(), "   ");
    EXPECT_EQ(rig.engine->calls["saveInsertsAsChain"], 0);

    tab.setInsertsName(" Strip\t");
    rig.run(tab.saveInsertsAsChain());
    // A trimmed non-blank name is saved, and the naming prompt closes and clears.
    EXPECT_FALSE(tab.isNamingInserts());
    EXPECT_EQ(tab.insertsName(), "");
    EXPECT_EQ(rig.bannerText(), "Saved the inserts as “Strip”.");
    ASSERT_TRUE(tab.editor());
    // The editor opens on the chain just stored, so it is not new.
    EXPECT_FALSE(tab.editor()->isNew());
    EXPECT_EQ(tab.editor()->name(), "Strip");
    EXPECT_EQ(tab.editor()->uids(), (std::vector<std::string>{"A", "B"}));  // inserts only, not the instrument
    ASSERT_EQ(rig.model->chains().size(), 2u);
    // The new chain is listed after the stored one and the editor edits that chain.
    EXPECT_EQ(rig.model->chains()[1].id, tab.editor()->id());
    // The save's job is cleared once it finishes.
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

TEST(PluginsTabModelTest, SaveInsertsWhileAlreadySaving) {
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    rig.startHeldSave("First");
    EXPECT_EQ(rig.model->runningJobs(), std::set{SettingsModel::Job::saveInsertsAsChain});

    tab.setNamingInserts(true);
    tab.setInsertsName("Second");
    // A second save while one is running makes no engine call, yet it still closes and clears the
    // naming prompt and opens no editor.
    rig.run(tab.saveInsertsAsChain());
    EXPECT_EQ(rig.engine->calls["saveInsertsAsChain"], 1);
    EXPECT_FALSE(tab.isNamingInserts());
    EXPECT_EQ(tab.insertsName(), "");
    EXPECT_FALSE(tab.editor());

    // Only the first save completes, and its chain opens in the editor.
    ASSERT_TRUE(rig.releaseSave());
    ASSERT_TRUE(tab.editor());
    EXPECT_EQ(tab.editor()->name(), "First");
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

TEST(PluginsTabModelTest, SaveInsertsFailureKeepsTheEditor) {
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    tab.setEditor(std::make_shared<ChainEditorModel>(rig.stored));
    const ChainEditorModel* open = tab.editor();
    rig.engine->failures["saveInsertsAsChain"] =
        std::make_exception_ptr(EngineError::noInserts());
    tab.setInsertsName("Strip");
    rig.run(tab.saveInsertsAsChain());
    EXPECT_EQ(rig.model->banner()->kind, PluginsBannerKind::failure);
    EXPECT_EQ(rig.bannerText(), "The selected track has no plug-ins in its insert slots.");
    // A failed save leaves the same editor open, not a new one.
    EXPECT_EQ(tab.editor(), open);
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

// The user opens an editor while the engine reads the inserts: its
// unsaved edits stay; the new chain is stored and listed all the same.
TEST(PluginsTabModelTest, SaveInsertsKeepsAnEditorOpenedMeanwhile) {
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    // The engine's answer is held while the user opens and edits another editor.
    rig.startHeldSave("Strip");

    tab.setEditor(std::make_shared<ChainEditorModel>());
    const ChainEditorModel* open = tab.editor();
    tab.editor()->setName("Bus");
    tab.editor()->add("B");

    ASSERT_TRUE(rig.releaseSave());
    // The editor changed meanwhile survives the save's answer with its edits.
    ASSERT_EQ(tab.editor(), open);
    EXPECT_EQ(tab.editor()->name(), "Bus");
    EXPECT_EQ(tab.editor()->uids(), std::vector<std::string>{"B"});
    EXPECT_EQ(rig.bannerText(), "Saved the inserts as “Strip”.");
    ASSERT_EQ(rig.model->chains().size(), 2u);
    EXPECT_EQ(rig.model->chains()[1].name, "Strip");
}

// An editor opened meanwhile and left as it was gives way to the new chain's.
TEST(PluginsTabModelTest, SaveInsertsReplacesAnUnchangedEditorOpenedMeanwhile) {
    PluginsRig rig;
    PluginsTabModel& tab = rig.tab();
    rig.startHeldSave("Strip");
    // Opened meanwhile on the stored chain and left unchanged, so nothing would be lost by
    // replacing it.
    tab.setEditor(std::make_shared<ChainEditorModel>(rig.stored));

    ASSERT_TRUE(rig.releaseSave());
    ASSERT_TRUE(tab.editor());
    EXPECT_EQ(tab.editor()->name(), "Strip");
    // The replacing editor edits the chain just stored, listed second.
    EXPECT_EQ(tab.editor()->id(), rig.model->chains()[1].id);
}

// The window closes while the engine reads the inserts: the settings model
// and its tab models are gone when the engine answers.
TEST(PluginsTabModelTest, WindowClosedWhileSavingInserts) {
    PluginsRig rig;
    rig.startHeldSave("Strip");
    std::weak_ptr<SettingsModel> weak = rig.model;
    // The model is dropped while the engine call is held.
    rig.model.reset();
    EXPECT_TRUE(weak.expired());  // a running save does not keep the window's model

    // The save still finishes when released, with no model to update.
    ASSERT_TRUE(rig.releaseSave());
    ASSERT_EQ(rig.preview->chains().size(), 2u);  // stored all the same
    EXPECT_EQ(rig.preview->chains()[1].name, "Strip");
}

TEST(PluginsTabModelTest, EditRequestForAChain) {
    PluginsRig rig;
    // An edit request for a stored chain selects the Plug-ins tab and opens an editor on that
    // chain.
    rig.model->edit(ItemRef::chain(rig.stored.id));
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::plugins);
    ASSERT_TRUE(rig.tab().editor());
    EXPECT_EQ(rig.tab().editor()->chain(), rig.stored);

    // An open editor keeps its edits across tab switches and other requests.
    rig.tab().editor()->setName("Unsaved");
    rig.model->setSelectedTab(SettingsTab::macros);
    // A later request, here for an unknown id, only selects the tab and does not replace the open
    // editor.
    rig.model->edit(ItemRef::chain(UUID::random()));
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::plugins);
    EXPECT_EQ(rig.tab().editor()->name(), "Unsaved");
}

TEST(ChainEditorModelTest, EditsAndTheChainToStore) {
    ChainEditorModel fresh;
    EXPECT_TRUE(fresh.isNew());
    // A fresh editor has neither name nor plug-ins, so it cannot be saved.
    EXPECT_FALSE(fresh.canSave());
    fresh.setName("\nName\n");  // line breaks are not trimmed
    fresh.add("A");
    // The same plug-in may be added twice.
    fresh.add("A");
    EXPECT_TRUE(fresh.canSave());
    EXPECT_EQ(fresh.chain().name, "\nName\n");
    EXPECT_EQ(fresh.chain().uids, (std::vector<std::string>{"A", "A"}));

    using Uids = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(ChainEditorModel&)> act;
        Uids expected;
    } cases[] = {
        {"drag first to the end", [](ChainEditorModel& e) { e.move(std::set<std::size_t>{0}, 3); }, {"b", "c", "a"}},
        {"drag last to the top", [](ChainEditorModel& e) { e.move(std::set<std::size_t>{2}, 0); }, {"c", "a", "b"}},
        {"drag two, keeping their order", [](ChainEditorModel& e) { e.move(std::set<std::size_t>{0, 2}, 1); },
         {"a", "c", "b"}},
        {"drag past the end", [](ChainEditorModel& e) { e.move(std::set<std::size_t>{0}, 4); }, {"a", "b", "c"}},
        {"swap down", [](ChainEditorModel& e) { e.move(0, 1); }, {"b", "a", "c"}},
        {"swap above the top", [](ChainEditorModel& e) { e.move(0, -1); }, {"a", "b", "c"}},
        {"swap below the end", [](ChainEditorModel& e) { e.move(2, 1); }, {"a", "b", "c"}},
        {"remove", [](ChainEditorModel& e) { e.remove(1); }, {"a", "c"}},
        {"remove past the end", [](ChainEditorModel& e) { e.remove(3); }, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainEditorModel editor(PluginChain{.id = UUID::random(), .name = "X", .uids = {"a", "b", "c"}});
        int changes = 0;
        // Counts notifications to show that each effective edit reports exactly once.
        editor.didChange = [&](ChainEditorModel::Field) { ++changes; };
        c.act(editor);
        EXPECT_EQ(editor.uids(), c.expected);
        // Edits that leave the list as it was, such as out-of-range moves or removals, send no
        // notification.
        EXPECT_EQ(changes, (c.expected == Uids{"a", "b", "c"} ? 0 : 1));
    }
}

}  // namespace
}  // namespace vexmoor
