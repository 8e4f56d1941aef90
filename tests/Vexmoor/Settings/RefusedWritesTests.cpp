// The settings window over a real engine whose saves in the data folder the
// disk refuses: every tab's controls show what the files hold after the
// failure banner, or, in an editor, keep the edit visibly unsaved; once the
// disk takes writes again, the next write that goes through takes the
// banner down.
#include "Vexmoor/Settings/widgets/AdvancedTab.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"
#include "Vexmoor/Settings/widgets/CommandDetails.hpp"
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"
#include "Vexmoor/Settings/widgets/GeneralTab.hpp"
#include "Vexmoor/Settings/widgets/MacroEditorView.hpp"
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"
#include "Vexmoor/Settings/widgets/PaletteTab.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"

#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Settings/AdvancedTabModel.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"
#include "kit/EngineRig.hpp"
#include "support/ReviewImages.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <cerrno>
#include <functional>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using settingskit::KitDefaults;
using settingskit::KitSystem;

// The command that the rig marks as a favorite and gives the alias "back"; several cases expect
// these to survive a refused write.
const ItemRef refusedUndo = ItemRef::command("Edit", "Undo");

// What the four documents hold, read from their files.
struct StoredDocuments {
    Settings settings;
    Library library;
    std::vector<UserMacro> macros;
    std::vector<PluginChain> chains;

    // Each document is read from its file through a new DocumentStore, so the result shows what is
    // on disk, apart from anything the engine holds.
    static StoredDocuments read(const AppPaths& paths) {
        return {DocumentStore<Settings>(paths.settings()).document(),
                DocumentStore<Library>(paths.library()).document(),
                DocumentStore<MacrosDocument>(paths.macros()).document().macros,
                DocumentStore<ChainsDocument>(paths.chains()).document().chains};
    }
    // The engine's in-memory copies, compared with read() to show the engine did not keep a change
    // the disk refused.
    static StoredDocuments held(PaletteEngine& engine) {
        return {engine.settings(), engine.library(), engine.macros(), engine.chains()};
    }
    // Compares all four documents member by member, so a change in any of them makes two snapshots
    // unequal.
    friend bool operator==(const StoredDocuments&, const StoredDocuments&) = default;
};

// A real engine over a small Cubase catalog with one favorite and alias,
// one macro, one chain and one quick action stored; then the disk refuses
// every save in the data folder, as a full disk does. The two preferences
// outside the settings document are kept there too.
struct RefusedRig {
    // Provides the engine together with fake services for the home folder, the file writer and
    // time.
    test::EngineRig engine;
    KitSystem system;
    // The preferences file lives in the data root and is written through the engine's writer, so
    // the refusal reaches it as well.
    JSONFileDefaults preferences{paths().root / "defaults.json", engine.services.writer.writer()};
    KitDefaults frames;
    // Both activation callbacks do nothing.
    RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
    // Created on the first open() and kept, so later opens only switch the tab.
    std::unique_ptr<SettingsWindowController> controller;

    // The documents are seeded while writes still succeed, settle lets those writes reach disk,
    // and only then is the data folder refused; the other way round, the seeded documents would
    // never be stored.
    RefusedRig() {
        engine.services.home.installPreferences();
        engine.cubaseRunning();
        PaletteEngine& e = engine.start();
        e.updateLibrary([](Library& l) {
            l.favorites.push_back(refusedUndo);
            l.aliases[refusedUndo] = {"back"};
        });
        e.saveMacro(UserMacro{.id = UUID::random(), .name = "Drums", .steps = {MacroStep::wait(200)}});
        e.saveChain(PluginChain{.id = UUID::random(), .name = "Bus", .uids = {"ABCDEF0123456789ABCDEF0123456789"}});
        e.updateSettings([](Settings& s) {
            s.quickActions.push_back(
                QuickAction{.id = UUID::random(),
                            .hotkey = {18, KeyModifiers::command() | KeyModifiers::option() | KeyModifiers::shift()},
                            .action = QuickAction::OpenWithText{"/p "}});
        });
        engine.settle();
        // Without this the language choice would not reach defaults.json.
        system.preferences = &preferences;
        // From here every write under the data root fails with ENOSPC, the errno of a full disk.
        engine.services.writer.refuse(paths().root, ENOSPC);
    }
    // Closing the window and turning the loop lets deferred deletions run while the rig's members
    // still exist.
    ~RefusedRig() {
        if (controller && controller->window()) controller->window()->close();
        turn();
    }

    const AppPaths& paths() const { return engine.services.home.paths(); }
    // Three rounds of the fake clock, Qt events and deferred deletions, so work posted by one
    // round is handled by a later one.
    void turn() {
        for (int i = 0; i < 3; ++i) {
            engine.services.time.runUntilIdle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void open(const char* tab) {
        if (!controller)
            controller = std::make_unique<SettingsWindowController>(settingskit::windowDependencies(
                engine.engine, windows, system, engine.services.time.executor, frames, test::reviewFormatter()));
        // show selects the named tab, and turn lets the views build before a case reaches into
        // them.
        controller->show(tab);
        turn();
    }
    // The tab view shown now: a refused write may have rebuilt it.
    template <class Tab>
    Tab& tab() {
        // Throws when the tab shown is of another type, so a case that lands elsewhere fails at
        // once instead of checking the wrong view.
        auto* view = dynamic_cast<Tab*>(controller->rootView()->tabView());
        if (!view) throw std::logic_error("another tab is shown");
        return *view;
    }
    SettingsModel& model() { return *controller->model(); }
};

// Returns the first child control of that type whose text matches exactly and that is visible
// within the tab, or nullptr; hidden controls with the same text are skipped.
template <class Control>
Control* refusedControl(QWidget& tab, const std::string& text) {
    for (auto* control : tab.findChildren<Control*>())
        if (control->text().toStdString() == text && control->isVisibleTo(&tab)) return control;
    return nullptr;
}

// Clicks the visible control with that text and lets the window settle.
template <class Control>
void refusedClick(RefusedRig& rig, QWidget& tab, const std::string& text) {
    Control* control = refusedControl<Control>(tab, text);
    if (!control) throw std::logic_error("no control " + text);
    control->click();
    rig.turn();
}

// Throws when no visible toggle has that text, so a missing control fails the test instead of
// reading as unchecked.
bool refusedChecked(QWidget& tab, const std::string& text) {
    const auto* box = refusedControl<QCheckBox>(tab, text);
    if (!box) throw std::logic_error("no toggle " + text);
    return box->isChecked();
}

// The banner a full disk gives for a document.
std::string diskFull(const fs::path& file) {
    // The expected banner text, built by SettingsText::failure from the same ENOSPC error on
    // "open" that the refused writer produces.
    return SettingsText::failure(PersistenceError::io("open", file.string(), ENOSPC));
}

// Answers a deletion's question with Delete.
void refusedConfirmDeletion(RefusedRig& rig, QMessageBox* dialog) {
    // Throws when no question was asked or it has no Delete button, so a deletion that skipped its
    // confirmation fails here.
    if (!dialog) throw std::logic_error("no question asked");
    if (!settingskit::answer(*dialog, "Delete")) throw std::logic_error("no Delete button");
    rig.turn();
}

// The text of the failure an editor sheet shows, or "".
std::string sheetFailure(SheetBannerNote& note) { return note.note() ? note.note()->text().toStdString() : ""; }

// Every case opens one tab, performs one write the disk refuses and then checks the banner, the
// files, the engine and the model before its own check.
TEST(RefusedWriteTest, NoControlShowsAValueThatIsNotOnDisk) {
    struct Case {
        const char* name;
        const char* tab;
        // Picks the file whose name the failure banner should carry for this case.
        fs::path (*document)(const AppPaths&);
        std::function<void(RefusedRig&)> act;
        // After the refusal: the control shows the stored value, or the
        // editor still holds the edit with the error.
        std::function<void(RefusedRig&, const StoredDocuments&)> check;
    };
    const auto settingsFile = [](const AppPaths& p) { return p.settings(); };
    const auto libraryFile = [](const AppPaths& p) { return p.library(); };
    const Case cases[] = {
        {"General: notices toggle", "general", settingsFile,
         [](RefusedRig& rig) {
             // Clicking flips the notice setting, which the disk refuses; the toggle must then
             // show the stored value again.
             refusedClick<QCheckBox>(rig, rig.tab<GeneralTab>(), "Show a notice when something runs");
         },
         [](RefusedRig& rig, const StoredDocuments& stored) {
             EXPECT_EQ(refusedChecked(rig.tab<GeneralTab>(), "Show a notice when something runs"),
                       stored.settings.toasts.success);
         }},
        {"Palette: shortcuts toggle", "palette", settingsFile,
         [](RefusedRig& rig) { refusedClick<QCheckBox>(rig, rig.tab<PaletteTab>(), "Show Cubase shortcuts"); },
         [](RefusedRig& rig, const StoredDocuments& stored) {
             EXPECT_EQ(refusedChecked(rig.tab<PaletteTab>(), "Show Cubase shortcuts"),
                       stored.settings.palette.showShortcuts);
         }},
        {"Palette: a prefix", "palette", settingsFile,
         [](RefusedRig& rig) { refusedClick<QCheckBox>(rig, rig.tab<PaletteTab>(), "Start commands with “.”"); },
         [](RefusedRig& rig, const StoredDocuments&) {
             // The prefix box is expected to be unchecked again after the refused click.
             EXPECT_FALSE(refusedChecked(rig.tab<PaletteTab>(), "Start commands with “.”"));
         }},
        {"Advanced: learning toggle", "advanced", settingsFile,
         [](RefusedRig& rig) { refusedClick<QCheckBox>(rig, rig.tab<AdvancedTab>(), "Learn from what I run"); },
         [](RefusedRig& rig, const StoredDocuments& stored) {
             EXPECT_EQ(refusedChecked(rig.tab<AdvancedTab>(), "Learn from what I run"),
                       stored.settings.learning.enabled);
         }},
        {"Plug-ins: editor after inserting", "plugins", settingsFile,
         [](RefusedRig& rig) {
             rig.tab<PluginsTab>().openEditorToggle()->click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments& stored) {
             EXPECT_EQ(rig.tab<PluginsTab>().openEditorToggle()->isChecked(),
                       stored.settings.plugins.openEditorAfterInsert);
         }},
        {"Plug-ins: favorite star", "plugins", libraryFile,
         [](RefusedRig& rig) {
             // Removing the only favorite is refused, so the Undo row must still be listed.
             rig.tab<PluginsTab>().favoriteRows().at(0).remove->click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             ASSERT_EQ(rig.tab<PluginsTab>().favoriteRows().size(), 1u);
             EXPECT_EQ(rig.tab<PluginsTab>().favoriteRows()[0].title, "Undo");
         }},
        {"Plug-ins: chain editor", "plugins", [](const AppPaths& p) { return p.chains(); },
         [](RefusedRig& rig) {
             // Opens the chain's editor, renames the chain and saves; the save is refused and the
             // sheet keeps the new name with the disk-full note.
             rig.tab<PluginsTab>().chainRows().at(0).edit->click();
             rig.turn();
             ChainEditorView* editor = rig.tab<PluginsTab>().chainEditorView();
             ASSERT_NE(editor, nullptr);
             editor->editor().setName("Bus 2");
             rig.turn();
             editor->saveButton().click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             PluginsTab& tab = rig.tab<PluginsTab>();
             ASSERT_NE(tab.chainEditorView(), nullptr) << "the sheet stays for another try";
             EXPECT_EQ(tab.chainEditorView()->editor().name(), "Bus 2");
             EXPECT_EQ(sheetFailure(tab.chainEditorView()->failureNote()), diskFull(rig.paths().chains()));
             ASSERT_EQ(tab.chainRows().size(), 1u);
             EXPECT_EQ(tab.chainRows()[0].title, "Bus");
         }},
        {"Commands: hide", "commands", libraryFile,
         [](RefusedRig& rig) {
             // Selecting Undo first gives Hide Command a target; after the refusal the selection
             // stays and the hidden list stays empty.
             rig.model().commandsBrowser().setSelection(CommandKey{"Edit", "Undo"});
             rig.turn();
             refusedClick<QPushButton>(rig, rig.tab<CommandsTab>(), "Hide Command");
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             EXPECT_EQ(rig.model().commandsBrowser().selection(), (CommandKey{"Edit", "Undo"}));
             EXPECT_NE(refusedControl<QLabel>(rig.tab<CommandsTab>(), "Nothing is hidden."), nullptr);
         }},
        {"Commands: alias", "commands", libraryFile,
         [](RefusedRig& rig) {
             rig.model().commandsBrowser().setSelection(CommandKey{"Edit", "Undo"});
             rig.turn();
             // Adding the alias is refused, so only the stored "back" is listed while the typed
             // "oops" stays in the field.
             AliasEditor* aliases = rig.tab<CommandsTab>().details().aliasEditor();
             ASSERT_NE(aliases, nullptr);
             aliases->field().setText("oops");
             aliases->addButton().click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             EXPECT_EQ(refusedControl<QLabel>(rig.tab<CommandsTab>(), "oops"), nullptr);
             EXPECT_NE(refusedControl<QLabel>(rig.tab<CommandsTab>(), "back"), nullptr);
             AliasEditor* aliases = rig.tab<CommandsTab>().details().aliasEditor();
             ASSERT_NE(aliases, nullptr);
             EXPECT_EQ(aliases->field().text(), "oops") << "still typed, for another try";
         }},
        {"Macros: editor", "macros", [](const AppPaths& p) { return p.macros(); },
         [](RefusedRig& rig) {
             // A new macro with a name and one wait step is saved and refused, so the editor stays
             // new and only the stored macro "Drums" is listed.
             rig.tab<MacrosTab>().newButton().click();
             rig.turn();
             MacroEditorView* editor = rig.tab<MacrosTab>().editorView();
             ASSERT_NE(editor, nullptr);
             editor->editor().setName("Bass");
             editor->insertWaitButton().click();
             rig.turn();
             editor->saveButton().click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             MacrosTab& tab = rig.tab<MacrosTab>();
             ASSERT_NE(tab.editorView(), nullptr);
             EXPECT_EQ(tab.editorView()->editor().name(), "Bass");
             EXPECT_TRUE(tab.editorView()->editor().isNew());
             EXPECT_TRUE(tab.editorView()->saveButton().isEnabled()) << "unsaved, as Save and Revert say";
             EXPECT_TRUE(tab.editorView()->revertButton().isEnabled());
             EXPECT_EQ(tab.macroList().count(), 1) << "only the stored macro is listed";
         }},
        {"Quick Actions: remove", "quickActions", settingsFile,
         [](RefusedRig& rig) {
             // Removing the only quick action is refused, so one row must remain.
             rig.tab<QuickActionsTab>().rows().at(0).remove->click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) { EXPECT_EQ(rig.tab<QuickActionsTab>().rows().size(), 1u); }},
        {"Quick Actions: editor", "quickActions", settingsFile,
         [](RefusedRig& rig) {
             // Edits the stored action's text and saves; the refusal keeps the sheet with "/q "
             // and the failure note, while the row still describes the stored "/p ".
             rig.tab<QuickActionsTab>().rows().at(0).edit->click();
             rig.turn();
             QuickActionEditorSheet* sheet = rig.tab<QuickActionsTab>().sheet();
             ASSERT_NE(sheet, nullptr);
             sheet->view().editor().setText("/q ");
             rig.turn();
             sheet->view().saveButton().click();
             rig.turn();
         },
         [](RefusedRig& rig, const StoredDocuments&) {
             QuickActionsTab& tab = rig.tab<QuickActionsTab>();
             ASSERT_NE(tab.sheet(), nullptr) << "the sheet stays for another try";
             EXPECT_EQ(tab.sheet()->view().editor().text(), "/q ");
             EXPECT_EQ(sheetFailure(tab.sheet()->view().failureNote()), diskFull(rig.paths().settings()));
             ASSERT_EQ(tab.rows().size(), 1u);
             EXPECT_EQ(tab.rows()[0].summary->text(), "Open the palette with “/p ”");
         }},
    };
    // A new rig for each case, so a refusal or a rebuilt view from one case cannot affect the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedRig rig;
        // Before acting, the files and the engine must agree, or the later comparisons would prove
        // nothing.
        const StoredDocuments before = StoredDocuments::read(rig.paths());
        ASSERT_EQ(StoredDocuments::held(*rig.engine.engine), before);
        rig.open(c.tab);

        c.act(rig);
        ASSERT_TRUE(rig.model().banner());
        EXPECT_EQ(rig.model().banner()->kind, SettingsModel::Banner::Kind::failure);
        EXPECT_EQ(rig.model().banner()->text, diskFull(c.document(rig.paths())));
        const StoredDocuments stored = StoredDocuments::read(rig.paths());
        // The files did not change, and the engine and all four of the model's documents match
        // them.
        EXPECT_EQ(stored, before) << "nothing was written";
        EXPECT_EQ(StoredDocuments::held(*rig.engine.engine), stored) << "the engine holds what the files hold";
        EXPECT_EQ(rig.model().settings(), stored.settings);
        EXPECT_EQ(rig.model().library(), stored.library);
        EXPECT_EQ(rig.model().macros(), stored.macros);
        EXPECT_EQ(rig.model().chains(), stored.chains);
        c.check(rig, stored);
    }
}

// Each case makes one refused write, then lifts the refusal and makes a write that succeeds, which
// must clear the failure banner both from the model and from the screen.
TEST(RefusedWriteTest, AWriteThatGoesThroughTakesTheRefusalDown) {
    struct Case {
        const char* name;
        const char* tab;
        // The document the refusal names; none where it depends on the order
        // of several writes.
        fs::path (*document)(const AppPaths&);
        std::function<void(RefusedRig&)> refused;  // a write the disk refuses
        std::function<void(RefusedRig&)> allowed;  // a later one it takes
        // Whether the allowed write is stored; by default, the four documents
        // are not what they were.
        std::function<bool(RefusedRig&)> written;
        // Done before anything is looked at.
        std::function<void(RefusedRig&)> prepare = {};
    };
    // Used for both writes: after the refusal the toggle shows the stored value again, so the
    // second click is a real change.
    const auto toggleNotices = [](RefusedRig& rig) {
        refusedClick<QCheckBox>(rig, rig.tab<GeneralTab>(), "Show a notice when something runs");
    };
    const auto hideUndo = [](RefusedRig& rig) {
        rig.model().commandsBrowser().setSelection(CommandKey{"Edit", "Undo"});
        rig.turn();
        refusedClick<QPushButton>(rig, rig.tab<CommandsTab>(), "Hide Command");
    };
    const auto removeFavorite = [](RefusedRig& rig) {
        rig.tab<PluginsTab>().favoriteRows().at(0).remove->click();
        rig.turn();
    };
    // The row's deletion asks first, and the Delete answer is what makes the write.
    const auto deleteMacro = [](RefusedRig& rig) {
        rig.tab<MacrosTab>().askToDeleteRow(0);
        rig.turn();
        refusedConfirmDeletion(rig, rig.tab<MacrosTab>().deletionDialog());
    };
    const auto deleteChain = [](RefusedRig& rig) {
        rig.tab<PluginsTab>().chainRows().at(0).remove->click();
        rig.turn();
        refusedConfirmDeletion(rig, rig.tab<PluginsTab>().deletionDialog());
    };
    const auto removeQuickAction = [](RefusedRig& rig) {
        rig.tab<QuickActionsTab>().rows().at(0).remove->click();
        rig.turn();
    };
    // The language is kept in defaults.json, not in the four documents, so this case supplies its
    // own written check.
    const auto chooseSpanish = [](RefusedRig& rig) {
        rig.model().setLanguage(AppLanguage::spanish);
        rig.turn();
    };
    const auto settingsFile = [](const AppPaths& p) { return p.settings(); };
    const auto libraryFile = [](const AppPaths& p) { return p.library(); };
    const Case cases[] = {
        {"settings", "general", settingsFile, toggleNotices, toggleNotices, {}},
        {"library: a hidden command", "commands", libraryFile, hideUndo, hideUndo, {}},
        {"library: a favorite", "plugins", libraryFile, removeFavorite, removeFavorite, {}},
        {"macros", "macros", [](const AppPaths& p) { return p.macros(); }, deleteMacro, deleteMacro, {}},
        {"chains", "plugins", [](const AppPaths& p) { return p.chains(); }, deleteChain, deleteChain, {}},
        {"quick actions", "quickActions", settingsFile, removeQuickAction, removeQuickAction, {}},
        {"a profile imported, then the settings",
         "advanced",
         nullptr,
         [](RefusedRig& rig) {
             // The import is refused, and its banner is not checked against any one file.
             AdvancedTabModel::of(rig.model()).importProfile(rig.engine.services.home.home() / "Studio.vexmoorprofile");
             rig.turn();
         },
         [](RefusedRig& rig) {
             // A settings flip that always changes the document, made after the refusal is lifted.
             rig.model().writeSettings([](Settings& s) { s.toasts.success = !s.toasts.success; });
             rig.turn();
         },
         {},
         // A profile installs its documents together, past the engine's
         // writer: a folder where the macros belong refuses it.
         [](RefusedRig& rig) {
             // The profile is exported to the home folder before the macros file is swapped for a
             // folder of the same name.
             rig.engine.engine->exportProfile(rig.engine.services.home.home() / "Studio.vexmoorprofile", false);
             fs::remove(rig.paths().macros());
             fs::create_directory(rig.paths().macros());
         }},
        {"the preferences beside the settings", "general", [](const AppPaths& p) { return p.root / "defaults.json"; },
         chooseSpanish, chooseSpanish,
         [](RefusedRig& rig) { return LanguagePreference{&rig.preferences}.read() == AppLanguage::spanish; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusedRig rig;
        // prepare runs before the snapshot, so anything it changes is already part of before.
        if (c.prepare) c.prepare(rig);
        const StoredDocuments before = StoredDocuments::read(rig.paths());
        rig.open(c.tab);

        c.refused(rig);
        ASSERT_TRUE(rig.model().banner());
        EXPECT_EQ(rig.model().banner()->kind, SettingsModel::Banner::Kind::failure);
        // The banner text is only checked when the case names a file.
        if (c.document) {
            EXPECT_EQ(rig.model().banner()->text, diskFull(c.document(rig.paths())));
        }
        // The refused write left the files and the model's settings and library as they were.
        EXPECT_EQ(StoredDocuments::read(rig.paths()), before) << "a refused write shows nothing unsaved";
        EXPECT_EQ(rig.model().settings(), before.settings);
        EXPECT_EQ(rig.model().library(), before.library);

        // Lifts the refusal so that the next write reaches disk.
        rig.engine.services.writer.allowAll();
        c.allowed(rig);
        // The banner text is only streamed when the check fails, that is while a banner is still
        // set.
        EXPECT_FALSE(rig.model().banner()) << rig.model().banner()->text;
        EXPECT_TRUE(rig.controller->rootView()->bannerView()->isHidden()) << "nor is it on screen";
        // Cases without their own check require the four documents to differ from before, showing
        // that the allowed write was stored.
        if (c.written) {
            EXPECT_TRUE(c.written(rig));
        } else {
            EXPECT_NE(StoredDocuments::read(rig.paths()), before) << "the write went through";
        }
    }
}

// Only a refusal to write is taken down by a later write: a failure of
// another kind still holds.
TEST(RefusedWriteTest, AFailureOfAnotherKindStaysAfterAWriteThatGoesThrough) {
    // Writes are allowed from the start, so the only failure in this test comes from the import.
    RefusedRig rig;
    rig.engine.services.writer.allowAll();
    rig.open("advanced");
    const fs::path notes = rig.engine.services.home.home() / "notes.txt";
    // A plain text file, which the import must reject as not being a profile.
    test::writeFile(notes, "not a profile");
    AdvancedTabModel::of(rig.model()).importProfile(notes);
    rig.turn();
    // A copy of the banner taken before the successful write, for comparison afterwards.
    const auto shown = rig.model().banner();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "“notes.txt” is not a Vexmoor profile.");

    // A settings write that succeeds, which would clear a banner caused by a refused write.
    rig.model().writeSettings([](Settings& s) { s.toasts.success = !s.toasts.success; });
    rig.turn();
    // The import failure is still shown unchanged after the successful write.
    EXPECT_EQ(rig.model().banner(), shown);
}

}  // namespace
}  // namespace vexmoor
