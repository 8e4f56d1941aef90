// The Plug-ins tab drawn offscreen over the preview engine: the form's
// sections and rows, favorites and hidden plug-ins edited through the
// rows' buttons, the chain editor and name prompt sheets, a refused save
// shown inside the sheet that covers the banner, the delete confirmation,
// a sheet coming back after another tab was shown, and review images
// (build/screenshots/settings-tab-plugins*.png).
#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/ReorderButtons.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "support/EventTurns.hpp"

#include <stdexcept>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <string_view>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;

// Two plug-ins in the rig's catalog, one uid the catalog lacks, and a command, used as favorites
// and hidden entries.
const ItemRef pluginsViewEcho = ItemRef::plugin("FX1");
const ItemRef pluginsViewSynth = ItemRef::plugin("SYN1");
const ItemRef pluginsViewGone = ItemRef::plugin("GONE");
const ItemRef pluginsViewUndo = ItemRef::command(CommandKey{"Edit", "Undo"});

// A settings model over the preview engine (through the failing engine, to
// count and break its calls) with a catalog of a command, two effects and
// an instrument, one stored chain and, unless told otherwise, a selected
// track with an instrument and two effects in its inserts.
struct PluginsViewRig {
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // Every engine call goes through the failing engine, which counts calls by name and throws the
    // failure a test stores under that name.
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    settingskit::KitSystem system;
    std::shared_ptr<SettingsModel> model;
    std::unique_ptr<PluginsTab> tab;
    // The stored chain includes a uid the catalog lacks, so chain rows and the editor show a
    // missing plug-in.
    PluginChain stored{.id = UUID::random(), .name = "Vocals", .uids = {"FX1", "GONE", "FX2"}};

    explicit PluginsViewRig(Library library = {}, bool trackSelected = true, std::vector<UserMacro> macros = {}) {
        Catalog catalog;
        catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {"Command+Z"}));
        catalog.commands.push_back(Command::make(2, {"Edit", "Echo Off"}, "Echo Off", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("FX2", "Compressor", "Maker", {"Fx", "Dynamics"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Echo Synth", "Maker", {"Instrument"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setLibrary(std::move(library));
        preview->setChains({stored});
        preview->setMacros(std::move(macros));
        ContextSnapshot context;
        // The track exists only when selected; the insert slots are filled either way.
        if (trackSelected) context.track = TrackInfo{.name = "Vox"};
        context.slots = {
            SlotState{.index = 0, .pluginName = "Echo Synth", .uid = std::string("SYN1")},
            SlotState{.index = 1, .pluginName = "Echo", .uid = std::string("FX1")},
            SlotState{.index = 2, .pluginName = "Compressor", .uid = std::string("FX2")},
        };
        preview->setContext(context);
        // The model is built over the failing engine, not the preview engine, so all its calls are
        // counted.
        model = SettingsModel::make(engine, system.make(), KeyComboFormatter{});
        model->start();
    }
    // Held calls are released and drained while the model still exists, then the tab is destroyed
    // and pending events settle, so deleted widgets are gone before the rig's members are.
    ~PluginsViewRig() {
        preview->releaseAll();
        executor.runUntilIdle();
        tab.reset();
        test::settleEvents();
    }
    // Each call builds a new tab, replacing any earlier one.
    PluginsTab& show() {
        tab = std::make_unique<PluginsTab>(model, executor);
        tab->resize(670, 720);
        tab->show();
        test::settleEvents();
        return *tab;
    }
    PluginsTabModel& state() { return model->pluginsTab(); }
    std::vector<ItemRef> favorites() const { return model->library().favorites; }
    // Clears the field, types the query, finds the wanted item among the listed rows and clicks
    // its index; if it is not listed the helper stops there and the test goes on.
    void pick(ItemSearchFieldView& search, const char* query, const ItemRef& wanted) {
        search.field().clear();
        QTest::keyClicks(&search.field(), query);
        test::settleEvents();
        const auto& rows = search.listedRows();
        const auto found = std::find(rows.begin(), rows.end(), wanted);
        ASSERT_NE(found, rows.end()) << query;
        search.clickRow(static_cast<std::size_t>(found - rows.begin()));
        test::settleEvents();
    }
    // The open editor sheet's view; fails the test when none is shown.
    ChainEditorView& editorView() {
        // These record a failure but let the test continue.
        EXPECT_NE(tab->chainEditorSheet(), nullptr);
        EXPECT_TRUE(tab->chainEditorSheet() && tab->chainEditorSheet()->isVisible());
        // A missing sheet fails the test rather than crashing the program.
        if (!tab->chainEditorView()) throw std::runtime_error("the chain editor sheet is not open");
        return *tab->chainEditorView();
    }
};

TEST(PluginsTabViewTest, TheFormShowsFavoritesHiddenPluginsAndChains) {
    Library library;
    // A plug-in, a command and a uid the catalog lacks, in that order.
    library.favorites = {pluginsViewEcho, pluginsViewUndo, pluginsViewGone};
    // Hidden categories and commands belong to the Commands tab.
    library.hidden = {Library::HiddenEntry::category("Edit"), Library::HiddenEntry::item(pluginsViewUndo)};
    PluginsViewRig rig(library);
    PluginsTab& tab = rig.show();
    // No hidden section appears: both hidden entries are a category and a command.
    EXPECT_EQ(tab.sections(), (std::vector<std::string>{"Inserting", "Find plug-ins", "Favorites", "Chains"}));
    EXPECT_TRUE(tab.hiddenRows().empty());

    const auto& rows = tab.favoriteRows();
    ASSERT_EQ(rows.size(), 3u);
    // For each favorite row: title, whether it is marked missing, whether it has a hide button,
    // and which reorder arrows are enabled.
    struct Expected {
        const char* title;
        bool missing, hides, canMoveUp, canMoveDown;
    } expected[] = {
        {"Echo", false, true, false, true},
        {"Undo", false, false, true, true},
        {"GONE", true, true, true, false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].isMissing, expected[i].missing);
        EXPECT_EQ(rows[i].hide != nullptr, expected[i].hides);
        EXPECT_EQ(rows[i].reorder->upButton().isEnabled(), expected[i].canMoveUp);
        EXPECT_EQ(rows[i].reorder->downButton().isEnabled(), expected[i].canMoveDown);
        // A row that cannot hide keeps the arrows where the others have them.
        EXPECT_EQ(rows[i].reorder->mapTo(&tab, QPoint()).x(), rows[0].reorder->mapTo(&tab, QPoint()).x());
    }
    EXPECT_EQ(rows[2].subtitle, "No longer exists");
    EXPECT_NE(rows[0].subtitle, "No longer exists");

    // A chain lists its plug-ins in order; a gone one by the directory's title.
    ASSERT_EQ(tab.chainRows().size(), 1u);
    EXPECT_EQ(tab.chainRows()[0].title, "Vocals");
    // The missing plug-in is listed by its uid, between the two catalog titles.
    EXPECT_EQ(tab.chainRows()[0].subtitle, "Echo → GONE → Compressor");
    EXPECT_FALSE(tab.chainRows()[0].isMissing);
    // Enabled because the rig has a selected track.
    EXPECT_TRUE(tab.saveInsertsButton()->isEnabled());
    EXPECT_EQ(tab.selectedTrackNote(), nullptr);
    EXPECT_EQ(tab.saveInsertsProgress(), nullptr);
    test::saveReviewImage(tab, "settings-tab-plugins.png");

    // The settings of the first section go through the engine.
    tab.targetPicker()->setCurrentIndex(1);
    Q_EMIT tab.targetPicker()->activated(1);
    tab.openEditorToggle()->click();
    test::settleEvents();
    // Index 1 of the picker is the first-gap target.
    EXPECT_EQ(rig.preview->settings().plugins.defaultTarget, Settings::PluginTarget::firstGap);
    EXPECT_TRUE(rig.preview->settings().plugins.openEditorAfterInsert);
    EXPECT_EQ(tab.targetPicker()->currentIndex(), 1);
}

TEST(PluginsTabViewTest, AnEmptyLibraryAndNoSelectedTrack) {
    // No selected track; the stored chain is removed and the model told of the content change so
    // it reloads.
    PluginsViewRig rig({}, false);
    rig.preview->setChains({});
    rig.model->engineDidChange(EngineChange::content());
    PluginsTab& tab = rig.show();
    EXPECT_TRUE(tab.favoriteRows().empty());
    EXPECT_TRUE(tab.chainRows().empty());
    EXPECT_FALSE(tab.saveInsertsButton()->isEnabled());
    ASSERT_NE(tab.selectedTrackNote(), nullptr);
    EXPECT_EQ(tab.selectedTrackNote()->text(), "To save inserts as a chain, select a track in Cubase.");
    std::vector<QString> texts;
    // Every label's text is gathered to find the empty-state texts.
    for (QLabel* label : tab.widget()->findChildren<QLabel*>()) texts.push_back(label->text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No favorites yet."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No chains yet."), texts.end());
    test::saveReviewImage(tab, "settings-tab-plugins-empty.png");
}

TEST(PluginsTabViewTest, FavoritesArePickedOrderedAndRemovedThroughTheRows) {
    Library library;
    library.favorites = {pluginsViewEcho, pluginsViewUndo};
    PluginsViewRig rig(library);
    PluginsTab& tab = rig.show();

    // The search lists plug-ins of every kind and nothing else.
    QTest::keyClicks(&tab.searchField()->field(), "Echo");
    test::settleEvents();
    // Only plug-ins are listed, the effect and the instrument; the command whose title also
    // contains "Echo" is not.
    EXPECT_EQ(tab.searchField()->listedRows(), (std::vector<ItemRef>{pluginsViewEcho, pluginsViewSynth}));

    // Picking a favorite again changes nothing and asks nothing of the engine.
    rig.pick(*tab.searchField(), "Echo", pluginsViewEcho);
    EXPECT_EQ(rig.engine->calls["updateLibrary"], 0);
    rig.pick(*tab.searchField(), "Echo Synth", pluginsViewSynth);
    // A new favorite is appended at the end.
    EXPECT_EQ(rig.favorites(), (std::vector<ItemRef>{pluginsViewEcho, pluginsViewUndo, pluginsViewSynth}));
    ASSERT_EQ(tab.favoriteRows().size(), 3u);
    // The search field is cleared after a pick.
    EXPECT_EQ(tab.searchField()->field().text(), "");

    // Moves Echo from the first place to the second.
    tab.favoriteRows()[0].reorder->downButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.favorites(), (std::vector<ItemRef>{pluginsViewUndo, pluginsViewEcho, pluginsViewSynth}));
    // From Undo, Echo, Echo Synth, moving the third row up gives Undo, Echo Synth, Echo.
    tab.favoriteRows()[2].reorder->upButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.favorites(), (std::vector<ItemRef>{pluginsViewUndo, pluginsViewSynth, pluginsViewEcho}));
    EXPECT_EQ(tab.favoriteRows()[1].title, "Echo Synth");

    // Removes the first row, Undo.
    tab.favoriteRows()[0].remove->click();
    test::settleEvents();
    EXPECT_EQ(rig.favorites(), (std::vector<ItemRef>{pluginsViewSynth, pluginsViewEcho}));
    EXPECT_EQ(rig.preview->library().favorites, rig.favorites());
    ASSERT_EQ(tab.favoriteRows().size(), 2u);
    EXPECT_FALSE(tab.favoriteRows()[0].reorder->upButton().isEnabled());
    // After removal only two rows are left, and the ends lose the arrow that would leave the list.
    EXPECT_FALSE(tab.favoriteRows()[1].reorder->downButton().isEnabled());

    // What is being typed survives a rebuild of the form.
    QTest::keyClicks(&tab.searchField()->field(), "Comp");
    // A content change rebuilds the form; the half-typed search text must still be there
    // afterwards.
    rig.model->engineDidChange(EngineChange::content());
    test::settleEvents();
    EXPECT_EQ(tab.searchField()->field().text(), "Comp");
}

TEST(PluginsTabViewTest, HidingAddsTheHiddenSectionAndShowingTheLastRemovesIt) {
    Library library;
    library.favorites = {pluginsViewEcho};
    PluginsViewRig rig(library);
    PluginsTab& tab = rig.show();
    // Hiding the only favorite adds a section between Favorites and Chains.
    tab.favoriteRows()[0].hide->click();
    test::settleEvents();
    EXPECT_EQ(tab.sections(),
              (std::vector<std::string>{"Inserting", "Find plug-ins", "Favorites", "Hidden plug-ins", "Chains"}));
    ASSERT_EQ(tab.hiddenRows().size(), 1u);
    EXPECT_EQ(tab.hiddenRows()[0].title, "Echo");
    EXPECT_EQ(rig.preview->library().hidden, std::vector{Library::HiddenEntry::item(pluginsViewEcho)});
    test::saveReviewImage(tab, "settings-tab-plugins-hidden.png");

    // Showing the last hidden plug-in removes the section again.
    tab.hiddenRows()[0].show->click();
    test::settleEvents();
    EXPECT_TRUE(tab.hiddenRows().empty());
    EXPECT_EQ(tab.sections().size(), 4u);
    EXPECT_TRUE(rig.preview->library().hidden.empty());
}

TEST(PluginsTabViewTest, ANewChainIsBuiltInTheSheetAndSavedThroughTheEngine) {
    PluginsViewRig rig;
    PluginsTab& tab = rig.show();
    tab.newChainButton()->click();
    test::settleEvents();
    ChainEditorView& editor = rig.editorView();
    // The editor sheet always opens at 460 by 520.
    EXPECT_EQ(editor.size(), QSize(460, 520));
    EXPECT_EQ(editor.titleLabel().text(), "New Chain");
    // With no plug-ins yet, Save stays disabled.
    EXPECT_FALSE(editor.saveButton().isEnabled());

    QTest::keyClicks(&editor.nameField(), " Bus ");
    rig.pick(editor.searchField(), "Comp", ItemRef::plugin("FX2"));
    // A name and one plug-in are enough to enable Save.
    EXPECT_TRUE(editor.saveButton().isEnabled());
    // The editor's search offers effects only.
    QTest::keyClicks(&editor.searchField().field(), "Echo");
    test::settleEvents();
    // Only the effect is offered; the instrument that also matches "Echo" is left out.
    EXPECT_EQ(editor.searchField().listedRows(), std::vector{pluginsViewEcho});
    // Return picks the first row and must not press Save as well.
    QTest::keyClick(&editor.searchField().field(), Qt::Key_Return);
    test::settleEvents();
    // The sheet is still open after Return.
    ASSERT_NE(tab.chainEditorView(), nullptr);
    EXPECT_EQ(rig.engine->calls["saveChain"], 0);
    // Return already added Echo after the compressor, so this adds a second Echo: Compressor,
    // Echo, Echo.
    rig.pick(editor.searchField(), "Echo", pluginsViewEcho);

    ASSERT_EQ(editor.rows().size(), 3u);
    EXPECT_EQ(editor.rows()[0].number, "1.");
    EXPECT_EQ(editor.rows()[2].number, "3.");
    EXPECT_EQ(editor.rows()[2].title, "Echo");
    EXPECT_FALSE(editor.rows()[0].reorder->upButton().isEnabled());
    EXPECT_FALSE(editor.rows()[2].reorder->downButton().isEnabled());
    // Moving the first row down gives Echo, Compressor, Echo; removing the third then leaves FX1,
    // FX2.
    editor.rows()[0].reorder->downButton().click();
    test::settleEvents();
    editor.rows()[2].remove->click();
    test::settleEvents();
    EXPECT_EQ(editor.editor().uids(), (std::vector<std::string>{"FX1", "FX2"}));
    // The field keeps the spaces typed around the name; the saved chain's name is trimmed to
    // "Bus".
    EXPECT_EQ(editor.nameField().text(), " Bus ");
    EXPECT_TRUE(editor.saveButton().isEnabled());
    test::saveReviewImage(*tab.chainEditorSheet(), "settings-tab-plugins-chain-editor.png");

    // A successful save closes the sheet, clears the editor state and appends the new chain after
    // the stored one.
    editor.saveButton().click();
    test::settleEvents();
    EXPECT_EQ(tab.chainEditorSheet(), nullptr);
    EXPECT_FALSE(rig.state().editor());
    ASSERT_EQ(rig.preview->chains().size(), 2u);
    EXPECT_EQ(rig.preview->chains()[1].name, "Bus");
    EXPECT_EQ(rig.preview->chains()[1].uids, (std::vector<std::string>{"FX1", "FX2"}));
    ASSERT_EQ(tab.chainRows().size(), 2u);
    EXPECT_EQ(tab.chainRows()[1].subtitle, "Echo → Compressor");
    EXPECT_EQ(rig.model->banner()->text, "Saved the chain “Bus”.");
}

TEST(PluginsTabViewTest, EditingAChainKeepsItsIdAndDismissingDropsTheEdits) {
    PluginsViewRig rig;
    PluginsTab& tab = rig.show();
    // Opens the stored chain for editing.
    tab.chainRows()[0].edit->click();
    test::settleEvents();
    {
        ChainEditorView& editor = rig.editorView();
        EXPECT_EQ(editor.titleLabel().text(), "Edit Chain");
        ASSERT_EQ(editor.rows().size(), 3u);
        // The second entry is the uid the catalog lacks, so it is marked missing.
        EXPECT_TRUE(editor.rows()[1].isMissing);
        EXPECT_EQ(editor.rows()[1].subtitle, "Not installed");
        EXPECT_FALSE(editor.rows()[0].isMissing);
        // The edits stay inside this block so the editor reference is not used after the sheet is
        // destroyed.
        QTest::keyClicks(&editor.nameField(), " 2");
        editor.rows()[1].remove->click();
        test::settleEvents();
    }
    // Escape is a dismissal: the stored chain stays as it was.
    QTest::keyClick(tab.chainEditorSheet(), Qt::Key_Escape);
    test::settleEvents();
    EXPECT_FALSE(rig.state().editor());
    EXPECT_EQ(tab.chainEditorSheet(), nullptr);
    // Neither the new name nor the removed row reached the engine.
    EXPECT_EQ(rig.preview->chains(), std::vector{rig.stored});

    tab.chainRows()[0].edit->click();
    test::settleEvents();
    ChainEditorView& editor = rig.editorView();
    // Reopening starts from the stored chain, not from the dismissed edits.
    EXPECT_EQ(editor.nameField().text(), "Vocals");
    QTest::keyClicks(&editor.nameField(), " 2");
    // Return in the name field saves: Save is the sheet's default button.
    QTest::keyClick(&editor.nameField(), Qt::Key_Return);
    test::settleEvents();
    ASSERT_EQ(rig.preview->chains().size(), 1u);
    // The chain keeps its id, so the save replaced it instead of adding a second chain.
    EXPECT_EQ(rig.preview->chains()[0].id, rig.stored.id);
    EXPECT_EQ(rig.preview->chains()[0].name, "Vocals 2");
    EXPECT_EQ(tab.chainEditorSheet(), nullptr);
}

TEST(PluginsTabViewTest, ASaveTheEngineRefusesKeepsTheSheetAndItsEdits) {
    PluginsViewRig rig;
    PluginsTab& tab = rig.show();
    // The engine's chain save now throws a read-only error.
    rig.engine->failures["saveChain"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/chains.json"));
    tab.chainRows()[0].edit->click();
    test::settleEvents();
    QTest::keyClicks(&rig.editorView().nameField(), "!");
    rig.editorView().saveButton().click();
    test::settleEvents();
    EXPECT_EQ(rig.model->banner()->text, "Vexmoor cannot change the plug-in chains: its file comes from a newer "
                                         "version of Vexmoor or cannot be read.");
    // After the refusal the sheet is still open and the typed edit is kept.
    EXPECT_EQ(rig.editorView().nameField().text(), "Vocals!");
}

// A window-modal sheet that saves through the engine, driven as the user
// does: the chain editor of this tab and the quick-action editor, whose
// tab is shown over the same model.
struct PluginsViewSavingSheet {
    const char* name;
    const char* engineCall;
    const char* reviewImage;  // of the refused save, or null
    // Opens the sheet and makes the edit that the later checks expect to survive refusals.
    std::function<void(PluginsViewRig&, std::unique_ptr<QuickActionsTab>&)> openAndEdit;
    std::function<QDialog*(PluginsViewRig&, QuickActionsTab*)> sheet;
    std::function<QLineEdit&(PluginsViewRig&, QuickActionsTab*)> editedField;
    std::function<SheetBannerNote&(PluginsViewRig&, QuickActionsTab*)> failureNote;
    std::function<QPushButton&(PluginsViewRig&, QuickActionsTab*)> saveButton;
    // The text the edited field must still show after a refused save.
    const char* edited;
};

TEST(PluginsTabViewTest, ARefusedSaveShowsTheFailureInsideTheSheetUntilItGoes) {
    const PluginsViewSavingSheet sheets[] = {
        {
            "chain editor",
            "saveChain",
            "settings-tab-plugins-chain-editor-failure.png",
            [](PluginsViewRig& rig, std::unique_ptr<QuickActionsTab>&) {
                rig.show().chainRows()[0].edit->click();
                test::settleEvents();
                QTest::keyClicks(&rig.editorView().nameField(), "!");
            },
            [](PluginsViewRig& rig, QuickActionsTab*) { return rig.tab->chainEditorSheet(); },
            [](PluginsViewRig& rig, QuickActionsTab*) -> QLineEdit& { return rig.editorView().nameField(); },
            [](PluginsViewRig& rig, QuickActionsTab*) -> SheetBannerNote& { return rig.editorView().failureNote(); },
            [](PluginsViewRig& rig, QuickActionsTab*) -> QPushButton& { return rig.editorView().saveButton(); },
            "Vocals!",
        },
        {
            "quick-action editor",
            "updateSettings",
            nullptr,
            [](PluginsViewRig& rig, std::unique_ptr<QuickActionsTab>& quick) {
                // The quick-actions tab is built over the rig's model.
                quick = std::make_unique<QuickActionsTab>(rig.model);
                quick->resize(590, 520);
                quick->show();
                test::settleEvents();
                quick->newButton()->click();
                test::settleEvents();
                // The hotkey is set on the editor model directly, not typed into the sheet.
                rig.model->quickActionsTab().editor()->setHotkey(
                    KeyCombo{.keyCode = 96, .modifiers = KeyModifiers::command() | KeyModifiers::control()});
                test::settleEvents();
                QTest::keyClicks(&quick->sheet()->view().textField(), "reverb");
                test::settleEvents();
            },
            [](PluginsViewRig&, QuickActionsTab* quick) -> QDialog* { return quick->sheet(); },
            [](PluginsViewRig&, QuickActionsTab* quick) -> QLineEdit& { return quick->sheet()->view().textField(); },
            [](PluginsViewRig&, QuickActionsTab* quick) -> SheetBannerNote& {
                return quick->sheet()->view().failureNote();
            },
            [](PluginsViewRig&, QuickActionsTab* quick) -> QPushButton& { return quick->sheet()->view().saveButton(); },
            "/p reverb",
        },
    };
    for (const auto& c : sheets) {
        SCOPED_TRACE(c.name);
        PluginsViewRig rig;
        std::unique_ptr<QuickActionsTab> quick;
        // A failure already in the banner belongs to the window, not to
        // the sheet opened after it.
        rig.model->report(PaletteError(PaletteErrorCode::documentsDenied));
        c.openAndEdit(rig, quick);
        ASSERT_NE(c.sheet(rig, quick.get()), nullptr);
        // At open the sheet shows no note even though the banner already holds a failure.
        EXPECT_EQ(c.failureNote(rig, quick.get()).note(), nullptr);
        EXPECT_FALSE(c.failureNote(rig, quick.get()).isVisible());

        // The document the sheet saves, staged on a full disk.
        const bool chains = std::string_view(c.engineCall) == "saveChain";
        // An I/O failure with ENOSPC, which the model reports as a full disk.
        rig.engine->failures[c.engineCall] = std::make_exception_ptr(PersistenceError::io(
            "write",
            std::string("/home/u/.local/share/Vexmoor/.") + (chains ? "chains" : "settings") +
                ".json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp",
            ENOSPC));
        const std::string refused = std::string("Vexmoor could not save ") +
                                    (chains ? "the plug-in chains" : "the settings") + ": the disk is full.";
        // The Save button's rectangle in the sheet's coordinates, to check that it stays where it
        // was clicked.
        const auto savePlace = [&] {
            QPushButton& save = c.saveButton(rig, quick.get());
            return QRect(save.mapTo(c.sheet(rig, quick.get()), QPoint(0, 0)), save.size());
        };
        const QRect clicked = savePlace();
        c.saveButton(rig, quick.get()).click();
        test::settleEvents();
        ASSERT_NE(c.sheet(rig, quick.get()), nullptr);
        EXPECT_EQ(savePlace(), clicked) << "the note moves not the button under the pointer";
        EXPECT_TRUE(c.sheet(rig, quick.get())->isVisible());
        EXPECT_EQ(c.editedField(rig, quick.get()).text(), c.edited);
        ASSERT_TRUE(rig.model->banner());
        EXPECT_EQ(rig.model->banner()->text, refused);
        // The note inside the sheet repeats the banner's text.
        SettingNote* note = c.failureNote(rig, quick.get()).note();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        // A failure, drawn in the error colour rather than as a warning.
        EXPECT_EQ(note->style(), SettingNote::Style::problem);
        EXPECT_EQ(note->text(), QString::fromStdString(refused));
        const QLabel* noteText = note->findChild<QLabel*>();
        ASSERT_NE(noteText, nullptr);
        EXPECT_EQ(noteText->palette().color(QPalette::WindowText),
                  AppStyle::color(AppColor::red, AppStyle::appearance(*note)));
        if (c.reviewImage) test::saveReviewImage(*c.sheet(rig, quick.get()), c.reviewImage);

        // Dismissed from the banner, it goes from the sheet too.
        rig.model->setBanner(std::nullopt);
        test::settleEvents();
        EXPECT_EQ(c.failureNote(rig, quick.get()).note(), nullptr);
        EXPECT_FALSE(c.failureNote(rig, quick.get()).isVisible());

        // A second refusal shows again; then the engine takes the save.
        c.saveButton(rig, quick.get()).click();
        test::settleEvents();
        ASSERT_NE(c.failureNote(rig, quick.get()).note(), nullptr);
        rig.engine->failures.clear();
        c.saveButton(rig, quick.get()).click();
        test::settleEvents();
        EXPECT_EQ(c.sheet(rig, quick.get()), nullptr);
        // Three calls: two refused saves and the one the engine took.
        EXPECT_EQ(rig.engine->calls[c.engineCall], 3);
        // The quick-actions tab and its deleted widgets go before the rig's own teardown runs.
        quick.reset();
        test::settleEvents();
    }
}

TEST(PluginsTabViewTest, DeletingAChainAsksFirst) {
    struct Case {
        const char* name;
        const char* answer;  // nullptr dismisses the dialog; "Return" presses the default button
        std::exception_ptr failure;
        std::size_t chainsLeft;
        std::string banner;
    } cases[] = {
        {"dismissed", nullptr, nullptr, 1, ""},
        {"Return is the safe answer", "Return", nullptr, 1, ""},
        {"deleted", "Delete", nullptr, 0, ""},
        {"already gone", "Delete", std::make_exception_ptr(EngineError::notFound()), 1, "Not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginsViewRig rig;
        PluginsTab& tab = rig.show();
        if (c.failure) rig.engine->failures["deleteChain"] = c.failure;
        tab.chainRows()[0].remove->click();
        test::settleEvents();
        QMessageBox* dialog = tab.deletionDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), "Delete the chain “Vocals”?");
        // A review image is saved only for the answered cases with no failure.
        if (c.failure == nullptr && c.answer) test::saveReviewImage(tab, *dialog, "settings-tab-plugins-delete.png");
        // Return presses the dialog's default button, which keeps the chain.
        if (c.answer && std::string_view(c.answer) == "Return") {
            QTest::keyClick(dialog, Qt::Key_Return);
        } else if (c.answer) {
            ASSERT_TRUE(settingskit::answer(*dialog, c.answer)) << "no button " << c.answer;
        } else {
            // Rejecting the dialog is the same as closing it without an answer.
            dialog->reject();
        }
        test::settleEvents();
        EXPECT_EQ(tab.deletionDialog(), nullptr);
        // Whatever the answer, the pending deletion is cleared.
        EXPECT_FALSE(rig.state().chainPendingDeletion());
        EXPECT_EQ(rig.preview->chains().size(), c.chainsLeft);
        EXPECT_EQ(tab.chainRows().size(), c.chainsLeft);
        EXPECT_EQ(rig.model->banner() ? rig.model->banner()->text : "", c.banner);
    }
}

TEST(PluginsTabViewTest, SavingTheInsertsAsAChainThroughThePrompt) {
    PluginsViewRig rig;
    PluginsTab& tab = rig.show();
    tab.saveInsertsButton()->click();
    test::settleEvents();
    ASSERT_NE(tab.namePromptSheet(), nullptr);
    NamePrompt& prompt = *tab.namePrompt();
    EXPECT_EQ(prompt.titleLabel().text(), "Save the selected track's inserts as a chain");
    EXPECT_EQ(prompt.confirmButton().text(), "Save");
    EXPECT_EQ(prompt.nameField().placeholderText(), "Name");
    EXPECT_FALSE(prompt.confirmButton().isEnabled());

    // A blank name: Return does nothing.
    QTest::keyClicks(&prompt.nameField(), "  ");
    QTest::keyClick(&prompt.nameField(), Qt::Key_Return);
    test::settleEvents();
    EXPECT_FALSE(prompt.confirmButton().isEnabled());
    EXPECT_TRUE(rig.state().isNamingInserts());
    EXPECT_EQ(rig.engine->calls["saveInsertsAsChain"], 0);

    QTest::keyClicks(&prompt.nameField(), "Strip ");
    // The model keeps the name as typed, spaces included; the saved chain is named "Strip",
    // trimmed.
    EXPECT_EQ(rig.state().insertsName(), "  Strip ");
    EXPECT_TRUE(prompt.confirmButton().isEnabled());
    test::saveReviewImage(*tab.namePromptSheet(), "settings-tab-plugins-name-prompt.png");

    // While the engine reads the inserts the button waits beside a spinner.
    rig.preview->hold(PreviewEngine::Call::saveInsertsAsChain);
    QTest::keyClick(&prompt.nameField(), Qt::Key_Return);
    rig.executor.runUntilIdle();
    test::settleEvents();
    // The prompt closes at once while the engine call is still pending.
    EXPECT_EQ(tab.namePromptSheet(), nullptr);
    EXPECT_EQ(rig.engine->calls["saveInsertsAsChain"], 1);
    EXPECT_FALSE(tab.saveInsertsButton()->isEnabled());
    ASSERT_NE(tab.saveInsertsProgress(), nullptr);
    test::saveReviewImage(tab, "settings-tab-plugins-saving.png");

    // Returns true when a held call was released.
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::saveInsertsAsChain));
    rig.executor.runUntilIdle();
    test::settleEvents();
    EXPECT_TRUE(tab.saveInsertsButton()->isEnabled());
    EXPECT_EQ(tab.saveInsertsProgress(), nullptr);
    EXPECT_EQ(rig.model->banner()->text, "Saved the inserts as “Strip”.");
    // The new chain opens in the editor at once.
    ChainEditorView& editor = rig.editorView();
    EXPECT_EQ(editor.nameField().text(), "Strip");
    // The track's inserts are the instrument, Echo and Compressor, yet the chain holds only FX1
    // and FX2: the instrument is left out.
    EXPECT_EQ(editor.editor().uids(), (std::vector<std::string>{"FX1", "FX2"}));
    EXPECT_EQ(tab.chainRows().size(), 2u);

    // Dismissing the prompt closes it without asking the engine.
    editor.cancelButton().click();
    test::settleEvents();
    tab.saveInsertsButton()->click();
    test::settleEvents();
    ASSERT_NE(tab.namePromptSheet(), nullptr);
    QTest::keyClick(tab.namePromptSheet(), Qt::Key_Escape);
    test::settleEvents();
    EXPECT_FALSE(rig.state().isNamingInserts());
    EXPECT_EQ(tab.namePromptSheet(), nullptr);
    // Still one call: dismissing the prompt asked nothing of the engine.
    EXPECT_EQ(rig.engine->calls["saveInsertsAsChain"], 1);
}

// Another tab shown by the program (an edit request for a macro) is no
// dismissal: the chain editor comes back with its edits.
TEST(PluginsTabViewTest, TheSheetComesBackAfterAnotherTabWasShown) {
    const UserMacro macro{.id = UUID::random(), .name = "Intro", .steps = {MacroStep::wait(100)}};
    PluginsViewRig rig({}, true, {macro});
    // The whole settings window, so switching tabs destroys and rebuilds the plug-ins tab.
    SettingsRootView root(rig.model, SettingsTabViews::standard(rig.executor), rig.executor);
    root.resize(900, 700);
    root.show();
    rig.model->setSelectedTab(SettingsTab::plugins);
    test::settleEvents();
    // The current tab view; the cast checks that it is the plug-ins tab.
    auto* tab = dynamic_cast<PluginsTab*>(root.tabView());
    ASSERT_NE(tab, nullptr);
    tab->chainRows()[0].edit->click();
    test::settleEvents();
    ASSERT_NE(tab->chainEditorView(), nullptr);
    // Remembered to check that the same editor comes back.
    const UUID editorID = rig.state().editor()->id();
    QTest::keyClicks(&tab->chainEditorView()->nameField(), " live");
    tab->chainEditorView()->rows()[0].remove->click();
    test::settleEvents();

    // Asking to edit a macro switches to the Macros tab and drops the plug-ins tab view, while the
    // chain editor stays open in the model.
    rig.model->edit(ItemRef::macro(macro.id));
    test::settleEvents();
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::macros);
    EXPECT_EQ(dynamic_cast<PluginsTab*>(root.tabView()), nullptr);
    ASSERT_TRUE(rig.state().editor());

    rig.model->setSelectedTab(SettingsTab::plugins);
    test::settleEvents();
    tab = dynamic_cast<PluginsTab*>(root.tabView());
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->chainEditorSheet(), nullptr);
    EXPECT_TRUE(tab->chainEditorSheet()->isVisible());
    ChainEditorView& editor = *tab->chainEditorView();
    // The rebuilt tab reopens the same editor with its edits: the changed name and one row fewer.
    EXPECT_EQ(editor.editor().id(), editorID);
    EXPECT_EQ(editor.nameField().text(), "Vocals live");
    EXPECT_EQ(editor.rows().size(), 2u);
    // Nothing was saved while the other tab was shown.
    EXPECT_EQ(rig.preview->chains(), std::vector{rig.stored});
}

TEST(PluginsTabViewTest, ReviewImagesInTheDarkAppearance) {
    // Dark while this object lives; the inner block destroys the rig and its tab before it goes.
    const settingskit::ReviewAppearance shown(Appearance::dark);
    {
        Library library;
        library.favorites = {pluginsViewEcho, pluginsViewUndo, pluginsViewGone};
        library.hidden = {Library::HiddenEntry::item(pluginsViewSynth)};
        PluginsViewRig rig(library);
        PluginsTab& tab = rig.show();
        test::saveReviewImage(tab, "settings-tab-plugins-dark.png");
        tab.chainRows()[0].edit->click();
        test::settleEvents();
        // A row selected: its arrows and button in the selection's colour.
        tab.chainEditorView()->pluginList().setCurrentRow(2);
        test::settleEvents();
        test::saveReviewImage(*tab.chainEditorSheet(), "settings-tab-plugins-chain-editor-dark.png");
    }
}

TEST(ChainEditorViewTest, DraggingARowMovesThePlugin) {
    PluginsViewRig rig;
    // The editor model is built straight from the stored chain and the view stands alone, with no
    // tab or sheet.
    auto editor = std::make_shared<ChainEditorModel>(rig.stored);
    int saves = 0;
    ChainEditorView view(rig.model, editor, [&] { ++saves; }, [] {});
    // What a drop of the first row below the last does to the list's rows.
    ASSERT_TRUE(view.pluginList().model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    EXPECT_EQ(editor->uids(), (std::vector<std::string>{"GONE", "FX2", "FX1"}));
    // Rebuilds the rows from the editor model.
    view.refresh();
    EXPECT_EQ(view.rows()[2].title, "Echo");

    // Removing the last plug-in disables Save again.
    for (int i = 0; i < 3; ++i) {
        // Always removes the first row, then rebuilds, three times over.
        view.rows()[0].remove->click();
        view.refresh();
    }
    EXPECT_TRUE(editor->uids().empty());
    EXPECT_FALSE(view.saveButton().isEnabled());
    view.saveButton().click();
    // The save callback is never called through the disabled button.
    EXPECT_EQ(saves, 0);
}

// A drop that leaves the plug-ins in the same order (one of two equal
// entries over the other) still draws the rows again: the numbers and the
// arrows follow the list's order, not the order the drop left the rows in.
TEST(ChainEditorViewTest, ADropThatChangesNothingRedrawsTheRows) {
    PluginsViewRig rig;
    auto editor = std::make_shared<ChainEditorModel>(
        PluginChain{.id = UUID::random(), .name = "Twice", .uids = {"FX1", "FX1", "FX2"}});
    ChainEditorView view(rig.model, editor, [] {}, [] {});
    // Row 0 dropped before row 2 puts one FX1 over the other, so the order does not change.
    ASSERT_TRUE(view.pluginList().model()->moveRow(QModelIndex(), 0, QModelIndex(), 2));
    test::settleEvents();
    EXPECT_EQ(editor->uids(), (std::vector<std::string>{"FX1", "FX1", "FX2"}));
    QListWidget& list = view.pluginList();
    ASSERT_EQ(list.count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        QWidget* shown = list.itemWidget(list.item(row));
        ASSERT_NE(shown, nullptr);
        QStringList texts;
        for (QLabel* label : shown->findChildren<QLabel*>()) texts.push_back(label->text());
        // Each row's number label matches its position, 1 to 3.
        EXPECT_TRUE(texts.contains(QString::number(row + 1) + ".")) << texts.join(" | ").toStdString();
        for (QToolButton* button : shown->findChildren<QToolButton*>()) {
            // The arrows are told apart by their tooltips; only the first row has no up arrow and
            // only the last no down arrow.
            if (button->toolTip() == "Move up") {
                EXPECT_EQ(button->isEnabled(), row > 0);
            } else if (button->toolTip() == "Move down") {
                EXPECT_EQ(button->isEnabled(), row < 2);
            }
        }
    }
}

}  // namespace
}  // namespace vexmoor
