// Every dialog, sheet and menu of the app with the shipped Spanish: the
// settings window's questions, sheets, file choosers and menus, the context
// menus (the app's own and Qt's of text fields), the about window, the tray
// menu and the setup window. None shows a text in English, Qt's standard
// buttons included: Qt's own words come from the same translations.
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/App/AboutCredits.hpp"
#include "Vexmoor/App/widgets/AboutDialog.hpp"
#include "Vexmoor/App/widgets/ApplicationMenuBar.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingView.hpp"
#include "Vexmoor/Onboarding/widgets/OnboardingWindowController.hpp"
#include "Vexmoor/Settings/CubaseTabForm.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/AdvancedTab.hpp"
#include "Vexmoor/Settings/widgets/CubaseTab.hpp"
#include "Vexmoor/Settings/widgets/MacroEditorView.hpp"
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"
#include "Vexmoor/Settings/widgets/PluginsTab.hpp"
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "Vexmoor/Settings/widgets/SupportTab.hpp"
#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"
#include "Vexmoor/Support/QtExecutor.hpp"
#include "Vexmoor/Support/QtTexts.hpp"
#include "support/EventTurns.hpp"
#include "support/LearningTestSupport.hpp"
#include "support/ReviewImages.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// What a case opens, or why it did not open: a dialog that stops opening
// fails its own case instead of ending the program.
template <class T>
T& spanishShownOrThrow(T* shown, const char* what) {
    // Throwing lets a case's try/catch report the missing dialog as a failure of that case alone,
    // instead of the case dereferencing a null pointer.
    if (!shown) throw std::runtime_error(std::string("no ") + what);
    return *shown;
}

// A text as the user reads it: without the "&" that marks a mnemonic and
// without the key a menu item shows after a tab.
std::string spanishRead(const QString& text) {
    // Everything from the first tab on is dropped, which removes a menu item's shortcut column.
    // For example, "&Salir\tCtrl+Q" becomes "&Salir".
    QString read = text.section('\t', 0, 0);
    QString out;
    for (qsizetype i = 0; i < read.size(); ++i) {
        // An '&' is skipped and the character after it is kept. So "Cor&tar" reads "Cortar", "&&"
        // reads as one "&", and a trailing '&' stays as it is.
        if (read[i] == '&' && i + 1 < read.size()) ++i;
        out += read[i];
    }
    return out.trimmed().toStdString();
}

// ---------------------------------------------------------------------------
// What a window, a sheet or a menu shows

void spanishAddMenu(QMenu& menu, std::vector<std::string>& texts) {
    // Menus fill and enable their items as they open.
    Q_EMIT menu.aboutToShow();
    // A menu's title is only read when it has one. Menus without a title, such as context menus,
    // add nothing for it.
    if (!menu.title().isEmpty()) texts.push_back(spanishRead(menu.title()));
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        texts.push_back(spanishRead(action->text()));
        // Each submenu is read the same way, with its own aboutToShow and aboutToHide, so that
        // lazily filled submenus are read too.
        if (action->menu()) spanishAddMenu(*action->menu(), texts);
    }
    // Emitting aboutToHide pairs with the aboutToShow above, so that a menu that reacts to being
    // opened also sees itself closed.
    Q_EMIT menu.aboutToHide();
}

// The title, the buttons with their tips and menus, the labels, the fields'
// placeholders, the pickers' choices and the lists' column headers that
// `root` shows. What the user typed and the items of lists are the user's.
std::vector<std::string> spanishShownTexts(QWidget& root) {
    std::vector<std::string> texts;
    // Only `root`'s own title is taken, and only when `root` is a window. A child's windowTitle is
    // not something the user sees.
    if (root.isWindow()) texts.push_back(spanishRead(root.windowTitle()));
    // isVisibleTo(&root) counts the widgets that would show once `root` shows. This lets a sheet
    // or editor be read whether or not it is on screen yet, while children hidden by the current
    // state (for example, by the kind picked in an editor) are left out. `root` itself always
    // counts.
    const auto shown = [&root](QWidget* widget) { return widget == &root || widget->isVisibleTo(&root); };
    for (auto* button : root.findChildren<QAbstractButton*>()) {
        if (!shown(button)) continue;
        texts.push_back(spanishRead(button->text()));
        texts.push_back(spanishRead(button->toolTip()));
        if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) spanishAddMenu(*push->menu(), texts);
    }
    for (auto* label : root.findChildren<QLabel*>()) {
        if (!shown(label)) continue;
        QString text = label->text();
        // Rich text is turned into plain text through QTextDocument, so that tags and entities are
        // not read as words. An AutoText label is only treated this way when Qt guesses that it
        // holds rich text.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        texts.push_back(spanishRead(text));
    }
    for (auto* field : root.findChildren<QLineEdit*>())
        if (shown(field)) texts.push_back(spanishRead(field->placeholderText()));
    for (auto* picker : root.findChildren<QComboBox*>())
        if (shown(picker))
            for (int i = 0; i < picker->count(); ++i) texts.push_back(spanishRead(picker->itemText(i)));
    // A header without a model is skipped, since it has no titles to read.
    for (auto* header : root.findChildren<QHeaderView*>())
        if (shown(header) && header->model())
            for (int i = 0; i < header->count(); ++i)
                texts.push_back(spanishRead(header->model()->headerData(i, header->orientation()).toString()));
    // Only the first menu bar found under `root` is read, together with each of its menus.
    if (auto* menuBar = root.findChild<QMenuBar*>())
        for (QAction* action : menuBar->actions())
            if (action->menu()) spanishAddMenu(*action->menu(), texts);
    // Buttons without a tooltip and fields without a placeholder add empty strings. These are
    // removed, so that no empty text is checked or listed.
    std::erase(texts, std::string());
    return texts;
}

std::vector<std::string> spanishMenuTexts(QMenu& menu) {
    std::vector<std::string> texts;
    spanishAddMenu(menu, texts);
    return texts;
}

// The menu a right click at `at` on `widget` opens, read and closed again:
// one that waits in its own event loop is read from inside it.
std::vector<std::string> spanishContextMenu(QWidget& widget, QPoint at = {6, 6}) {
    std::vector<std::string> texts;
    bool read = false;
    // readOpenMenu is called in two ways. A menu that runs its own exec loop keeps sendEvent from
    // returning until it closes, so it is read by the zero timer from inside that loop. A menu
    // that only pops up is read by the direct call after sendEvent. The `read` flag makes sure
    // that each menu is read and closed only once.
    const auto readOpenMenu = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (read || !menu) return;
        read = true;
        texts = spanishMenuTexts(*menu);
        menu->close();
    };
    QTimer waiting;
    QObject::connect(&waiting, &QTimer::timeout, readOpenMenu);
    // A zero-interval timer fires on every turn of whatever event loop is running, including a
    // menu's nested exec loop.
    waiting.start(0);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    // sendEvent delivers the right click synchronously to `widget`'s handler. It returns only
    // after a blocking menu has closed.
    QApplication::sendEvent(&widget, &click);
    readOpenMenu();
    // Pending events are processed so that the closed menu is gone before the next case starts.
    // The timer stops when it is destroyed at return.
    test::settleEvents();
    return texts;
}

// The question that `ask` shows and waits on, read and answered with its
// escape button from inside its own event loop.
std::vector<std::string> spanishModalQuestion(const std::function<void()>& ask) {
    std::vector<std::string> texts;
    const auto readQuestion = [&texts] {
        // While `ask` blocks in the message box's exec, the box is the active modal widget.
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A non-empty `texts` marks the question as already read, so later timer ticks do nothing.
        if (!texts.empty() || !question) return;
        texts = spanishShownTexts(*question);
        question->reject();
    };
    QTimer waiting;
    QObject::connect(&waiting, &QTimer::timeout, readQuestion);
    waiting.start(0);
    // `ask` only returns once the question has been answered by the timer's reject.
    ask();
    test::settleEvents();
    return texts;
}

// ---------------------------------------------------------------------------
// Telling English

// Words of buttons, menus and sentences that no Spanish text of ours has.
const std::set<std::string> spanishEnglishWords = {
    "about",    "abort",    "add",       "all",    "and",    "apply",   "back",     "cancel", "change",  "choose",
    "clear",    "close",    "copy",      "create", "cut",    "date",    "defaults", "delete", "details", "directory",
    "discard",  "done",     "duplicate", "edit",   "export", "file",    "files",    "folder", "for",     "forward",
    "help",     "hidden",   "hide",      "ignore", "import", "insert",  "install",  "is",     "list",    "look",
    "modified", "name",     "new",       "next",   "of",     "ok",      "open",     "parent", "paste",   "quit",
    "record",   "redo",     "remove",    "rename", "reset",  "restore", "retry",    "revert", "save",    "search",
    "select",   "settings", "show",      "size",   "skip",   "stop",    "the",      "to",     "type",    "undo",
    "view",     "with",     "yes",       "your",
};

// A text shown in English: an English text of the translations whose
// Spanish differs, shown as it is (or with its placeholders filled), or a
// text with a word from the list above.
class SpanishEnglishCheck {
public:
    // Entries whose Spanish reads the same as their English key are skipped, since showing them is
    // not a sign of English. A key that is one literal piece, with no placeholders, becomes an
    // exact text. A key with placeholders becomes a pattern only when its pieces hold at least 4
    // letters. For example, a key such as "%1 (%2)" would have pieces "", " (" and ")" with no
    // letters, and would match almost any text.
    explicit SpanishEnglishCheck(const Json& spanish) {
        for (const auto& [key, value] : spanish.items()) {
            if (!value.is_string() || spanishRead(QString::fromStdString(value.get<std::string>())) ==
                                          spanishRead(QString::fromStdString(key)))
                continue;
            const std::vector<std::string> pieces = fragments(spanishRead(QString::fromStdString(key)));
            if (pieces.size() == 1)
                texts_.insert(pieces.front());
            else if (letters(pieces) >= 4)
                patterns_.push_back(pieces);
        }
    }

    // The checks run in order: an exact English key, then a key with its placeholders filled, then
    // a single listed word. The first reason found is returned, and an empty string means the text
    // reads as Spanish.
    std::string why(const std::string& text) const {
        if (texts_.contains(text)) return "an English text of the translations";
        for (const auto& pieces : patterns_)
            if (matches(text, pieces)) return "made from the English text “" + join(pieces) + "”";
        std::string word;
        // The loop runs one step past the end, with a space as a sentinel, so that the last word
        // is checked too. For example, "Look in:" is found at the space after "look".
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
            if (std::isalpha(c)) {
                // Letters are lowercased, so "Cancel" matches the list's "cancel".
                word.push_back(static_cast<char>(std::tolower(c)));
                continue;
            }
            // A letter outside ASCII belongs to the word: "Año" is no "A".
            if (c >= 0x80) {
                // Each UTF-8 byte of a non-ASCII letter adds '#', which keeps the word whole.
                // "Año" becomes "a##o", which matches no listed word, where stopping at 'ñ' would
                // have left "a".
                word.push_back('#');
                continue;
            }
            // Each word is checked when a digit, punctuation mark or space ends it. An empty word
            // is never in the list.
            if (spanishEnglishWords.contains(word)) return "the English word “" + word + "”";
            word.clear();
        }
        return {};
    }

private:
    // The literal pieces of a text around its placeholders ("%@", "%ld",
    // "%.1f", Qt's "%1").
    static std::vector<std::string> fragments(const std::string& text) {
        // Pieces start with one empty piece, so a placeholder at the start gives an empty front
        // piece. `matches` relies on there always being at least one piece.
        std::vector<std::string> pieces(1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // After a '%', the loop moves over digits, '.', 'l' and '$', which covers printf forms
            // such as "%.1f" and "%ld" and positional ones such as "%1$@".
            if (text[i] == '%' && i + 1 < text.size()) {
                std::size_t j = i + 1;
                while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
                                           text[j] == 'l' || text[j] == '$'))
                    ++j;
                const bool qtNumber = j > i + 1 && std::isdigit(static_cast<unsigned char>(text[i + 1]));
                // A printf-style placeholder ends with '@', 'd' or 'f'. The whole placeholder, up
                // to and including that letter, is skipped and a new piece starts. For example,
                // "%ld" leaves j on 'd'.
                if (j < text.size() && (text[j] == '@' || text[j] == 'd' || text[j] == 'f')) {
                    pieces.emplace_back();
                    i = j;
                    continue;
                }
                // A Qt "%1" has no ending letter, so j already points past its digits. Setting i
                // to j - 1 lets the loop's ++i land on j. For example, "Slot %1" gives the pieces
                // "Slot " and "".
                if (qtNumber) {
                    pieces.emplace_back();
                    i = j - 1;
                    continue;
                }
            }
            // A '%' that starts no placeholder, such as one in "50%", stays literal.
            pieces.back().push_back(text[i]);
        }
        return pieces;
    }
    static std::size_t letters(const std::vector<std::string>& pieces) {
        std::size_t count = 0;
        for (const auto& piece : pieces)
            count += static_cast<std::size_t>(std::count_if(
                piece.begin(), piece.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }));
        return count;
    }
    static bool matches(const std::string& text, const std::vector<std::string>& pieces) {
        // The text must start with the front piece and end with the back piece, and it must be
        // long enough that the two do not overlap.
        if (!text.starts_with(pieces.front()) || !text.ends_with(pieces.back()) ||
            text.size() < pieces.front().size() + pieces.back().size())
            return false;
        std::size_t at = pieces.front().size();
        // The middle pieces must appear in order, each searched for only after the end of the one
        // before it.
        for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
            at = text.find(pieces[i], at);
            if (at == std::string::npos) return false;
            at += pieces[i].size();
        }
        // The last middle piece must end before the back piece begins. For example, the pieces
        // {"Slot ", ""} match "Slot 3": the text starts with "Slot ", ends with "", and has length
        // 6 ≥ 5 + 0, so `at` = 5 ≤ 6.
        return at <= text.size() - pieces.back().size();
    }
    static std::string join(const std::vector<std::string>& pieces) {
        std::string out = pieces.front();
        // The pieces are joined with an ellipsis where the placeholders were, for the failure
        // message.
        for (std::size_t i = 1; i < pieces.size(); ++i) out += "…" + pieces[i];
        return out;
    }

    // The keys that have no placeholders, matched exactly.
    std::set<std::string> texts_;
    // The keys with placeholders, as their literal pieces.
    std::vector<std::vector<std::string>> patterns_;
};

// The translations are read and parsed once, on the first call. Every later check reuses the same
// object.
const SpanishEnglishCheck& spanishEnglish() {
    static const SpanishEnglishCheck check(
        parseJSONText(test::readFile(test::sourcePath("resources/translations/es.json"))));
    return check;
}

TEST(SpanishWindowsTest, TellsEnglishFromSpanish) {
    struct Case {
        const char* text;
        bool english;
    } cases[] = {
        {"Cancel", true},                       // Qt's own button
        {"Close", true},                        // Qt's own button
        {"Quick Actions", true},                // a text of ours, untranslated
        {"Delete the macro “Batería”?", true},  // one with its placeholder filled
        {"Slot 3", true},                       // the same, with a number
        {"Look in:", true},                     // a word of the list
        {"Cancelar", false},
        {"Acciones rápidas", false},
        {"¿Eliminar la macro “Batería”?", false},
        {"Ctrl+Shift+Super+P", false},
        {"MIDI Remote", false},
        {"Plug-ins", false},
        {"No", false},
    };
    // A case expects English exactly when `why` returns a reason.
    for (const Case& c : cases) EXPECT_EQ(!spanishEnglish().why(c.text).empty(), c.english) << c.text;
}

// Qt's standard buttons, text field menus and file chooser speak the
// interface's language; key names, also Qt's, stay as the app writes keys.
TEST(QtTextsTest, QtsOwnWordsFollowTheInterfacesLanguage) {
    // Qt's translator is counted by its object name among the application's children. Installing
    // it again must not add a second one.
    QtTexts::install();  // again: still one translator
    int translators = 0;
    for (QObject* child : QCoreApplication::instance()->children())
        if (qobject_cast<QTranslator*>(child) && child->objectName() == "vexmoorQtTexts") ++translators;
    EXPECT_EQ(translators, 1);

    {
        // The expectations inside this block hold only while `spanish` is in scope. The check
        // after the block expects English again once it is gone.
        const settingskit::ShownLanguage spanish(AppLanguage::spanish);
        const struct {
            const char* context;
            const char* text;
            const char* shown;
        } cases[] = {
            {"QPlatformTheme", "Cancel", "Cancelar"},
            {"QPlatformTheme", "Close", "Cerrar"},
            {"QGnomeTheme", "&Close", "&Cerrar"},
            {"QLineEdit", "Cu&t", "Cor&tar"},
            {"QWidgetTextControl", "Select All", "Seleccionar todo"},
            {"QFileDialog", "Back", "Atrás"},
            {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 ya existe.\n¿Quieres reemplazarlo?"},
            {"QFileDialog", "Not one of ours", "Not one of ours"},
            {"QShortcut", "Back", "Back"},  // a key's name
        };
        // The cases include a text with no translation, which must come back unchanged, and a key
        // name under QShortcut, which must stay as written.
        for (const auto& c : cases)
            EXPECT_EQ(QCoreApplication::translate(c.context, c.text).toStdString(), c.shown)
                << c.context << " " << c.text;
        // Key names, as Qt writes them natively, stay in English as well.
        EXPECT_EQ(QKeySequence(Qt::Key_Back).toString(QKeySequence::NativeText), "Back");
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// ---------------------------------------------------------------------------
// The windows

// The settings window with the app's menu bar over the preview engine: a
// command, an effect and an instrument, a chain, a macro, a quick action,
// something learned, and a selected track with two plug-ins in its inserts.
struct SpanishSettingsRig {
    // A ManualExecutor, passed to the window's dependencies.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    settingskit::KitSystem system;
    settingskit::KitDefaults frames;
    // The app windows are built with no-op callbacks.
    RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
    // Only made in the constructor, after the preview engine has all its content.
    std::unique_ptr<SettingsWindowController> controller;

    SpanishSettingsRig() {
        const ItemRef quantize = ItemRef::command("MIDI", "Quantize");
        Catalog catalog;
        // A single command, which the macro's step and the quick action both refer to through
        // `quantize`.
        catalog.commands.push_back(Command::make(1, {"MIDI", "Quantize"}, "Quantize", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setChains({PluginChain{.id = UUID::random(), .name = "Voces", .uids = {"FX1"}}});
        // The one macro is row 0, which the macro cases select, delete or right-click.
        preview->setMacros({UserMacro{
            .id = UUID::random(), .name = "Batería", .steps = {MacroStep::item(quantize, 1), MacroStep::wait(100)}}});
        Settings settings;
        // One quick action, so that the Quick Actions tab has a row whose edit button opens the
        // editor.
        settings.quickActions = {QuickAction{.id = UUID::random(),
                                             .hotkey = {.keyCode = 96, .modifiers = KeyModifiers::command()},
                                             .action = QuickAction::Run{.ref = quantize, .times = 1}}};
        preview->setSettings(settings);
        preview->setLearning(LearningModel(std::vector<UsageEvent>{test::usage(1, quantize)}));
        ContextSnapshot context;
        context.track = TrackInfo{.name = "Voz"};
        // Two insert slots holding a plug-in, for the "save inserts" case to use.
        context.slots = {SlotState{.index = 0, .pluginName = "Echo", .uid = std::string("FX1")},
                         SlotState{.index = 1, .pluginName = "Echo", .uid = std::string("FX1")}};
        preview->setContext(context);
        preview->setInsertSlotCount(8);
        controller = std::make_unique<SettingsWindowController>(
            settingskit::windowDependencies(preview, windows, system, executor, frames, KeyComboFormatter{}));
        // The menu bar's actions do nothing, and the palette is never the key window.
        controller->setMenuBar([](QWidget& window) {
            return makeApplicationMenuBar(
                window, {.perform = [](ApplicationMenuAction) {}, .paletteIsKeyWindow = [] { return false; }});
        });
    }
    // The window is closed and its events processed, so that no settings window from this case
    // stays open into the next one.
    ~SpanishSettingsRig() {
        if (controller->window()) controller->window()->close();
        test::settleEvents();
    }

    template <class Tab>
    Tab& open(const char* tab) {
        controller->show(tab);
        test::settleEvents();
        auto* view = dynamic_cast<Tab*>(spanishShownOrThrow(controller->rootView(), "settings window").tabView());
        if (!view) throw std::runtime_error(std::string("no tab ") + tab);
        return *view;
    }
    QWidget& window() { return spanishShownOrThrow(controller->window(), "settings window"); }
    // The window's button that reads as the app's `english` text does in Spanish.
    QPushButton& button(QWidget& within, const char* english) {
        // The label is looked up through L(english), so the button is found by the text it shows
        // in the current language. Only a visible button counts.
        const QString shown = QString::fromStdString(L(english));
        for (auto* button : within.findChildren<QPushButton*>())
            if (button->text() == shown && button->isVisible()) return *button;
        throw std::runtime_error(std::string("no button ") + english);
    }
    // The file chooser the window shows.
    QFileDialog& fileChooser() {
        // The first visible file chooser among the window's children is returned.
        for (auto* chooser : window().findChildren<QFileDialog*>())
            if (chooser->isVisible()) return *chooser;
        throw std::runtime_error("no file chooser");
    }
    // Importing asks a question first. The chooser only opens once that question is accepted, so
    // the method throws if the question has no button with the accept role.
    std::vector<std::string> importChooser() {
        AdvancedTab& tab = open<AdvancedTab>("advanced");
        button(tab, "Import Profile…").click();
        test::settleEvents();
        QMessageBox& question = spanishShownOrThrow(tab.confirmation(), "question");
        if (!settingskit::answer(question, QMessageBox::AcceptRole)) throw std::runtime_error("the question has no OK");
        test::settleEvents();
        return spanishShownTexts(fileChooser());
    }
};

// The chooser's list of files, once Qt's file model has read `file` in:
// the texts of its row, by column (name, size, type, date modified).
std::vector<std::string> spanishChooserRow(QFileDialog& chooser, const std::string& file) {
    // When more than one tree view is visible, the last one found is used.
    QTreeView* list = nullptr;
    for (auto* view : chooser.findChildren<QTreeView*>())
        if (view->isVisible()) list = view;
    if (!list || !list->model()) throw std::runtime_error("no detailed list of files");
    QAbstractItemModel& files = *list->model();
    std::vector<std::string> row;
    // The file model reads folders and the details of files on a thread of
    // its own; the limit only ends a hung wait.
    const bool listed = QTest::qWaitFor(
        [&] {
            row.clear();
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < files.rowCount(root); ++r) {
                if (files.index(r, 0, root).data().toString().toStdString() != file) continue;
                for (int c = 0; c < files.columnCount(root); ++c)
                    row.push_back(files.index(r, c, root).data().toString().toStdString());
            }
            // The name appears before the model has read the file's details. The wait only ends
            // once there are at least 4 columns and size, type and date (columns 1 to 3) are
            // filled.
            return row.size() >= 4 && !row[1].empty() && !row[2].empty() && !row[3].empty();
        },
        60000);
    if (!listed) throw std::runtime_error("the chooser never listed " + file + " with its details");
    return row;
}

// The chooser's columns too narrow for their title or for `file`'s text in
// them, which Qt then cuts to a few letters and an ellipsis.
std::vector<std::string> cutChooserColumns(QFileDialog& chooser, const std::string& file) {
    std::vector<std::string> cut;
    // The header fits its columns to what was listed on a later turn of the
    // loop, which a busy machine delays; the limit only ends a hung wait.
    const bool fits = QTest::qWaitFor(
        [&] {
            // Each poll waits for the row again, which throws if the file never shows its details.
            const std::vector<std::string> row = spanishChooserRow(chooser, file);
            cut.clear();
            for (auto* list : chooser.findChildren<QTreeView*>()) {
                if (!list->isVisible()) continue;
                QHeaderView& header = *list->header();
                const QFontMetrics metrics(list->font());
                for (int c = 0; c < header.count() && c < static_cast<int>(row.size()); ++c) {
                    const QString title = header.model()->headerData(c, Qt::Horizontal).toString();
                    // A column needs the width of the wider of its title and its cell text,
                    // measured in the list's font without any margin. A section narrower than that
                    // counts as cut.
                    const int needed = std::max(metrics.horizontalAdvance(title),
                                                metrics.horizontalAdvance(QString::fromStdString(row[c])));
                    if (header.sectionSize(c) < needed) cut.push_back(title.toStdString());
                }
            }
            return cut.empty();
        },
        60000);
    // If the wait succeeds, an empty list is returned. If it times out, the titles that were cut
    // on the last poll are returned.
    return fits ? std::vector<std::string>{} : cut;
}

// A file of `bytes` spaces at `file`, last modified at `modified`: a
// profile for the file chooser to list with its details.
void spanishDatedFile(const std::filesystem::path& file, std::size_t bytes, const QDateTime& modified) {
    // For example, `bytes` = 3000 gives a 3000-byte file, which the chooser lists by its size.
    test::writeFile(file, std::string(bytes, ' '));
    QFile dated(QString::fromStdString(file.string()));
    // The file is opened read-write so that setFileTime can set its modification time.
    if (!dated.open(QIODevice::ReadWrite) || !dated.setFileTime(modified, QFileDevice::FileModificationTime))
        throw std::runtime_error(file.string() + " cannot be dated");
}

// An empty folder at the same path on every machine, for the file chooser
// to show in its review image with a profile of its own: a temporary
// folder's name changes from run to run, and so does the tests' home, where
// the chooser opens.
// One that is there already is used only when it is an empty folder of this
// user's, so the image shows nothing of someone else's; removed when it goes.
class SpanishChooserFolder {
public:
    SpanishChooserFolder() {
        std::error_code error;
        // create_directory returns true when it makes the folder. It returns false without an
        // error when a folder is already there, and that case is checked below.
        if (std::filesystem::create_directory(path_, error)) return;
        if (error) throw std::runtime_error(path_.string() + " cannot be made: " + error.message());
        struct stat status {};
        // lstat does not follow symbolic links, so a link in the folder's place fails the S_ISDIR
        // test. A folder owned by another user fails the owner check.
        if (::lstat(path_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            throw std::runtime_error(path_.string() + " is there and is no folder of this user's");
        if (!std::filesystem::is_empty(path_, error))
            throw std::runtime_error(path_.string() + " is there and not empty");
    }
    ~SpanishChooserFolder() {
        std::error_code ignored;
        // Only the files added through `add` are removed. If anything else was put in the folder,
        // removing the folder then fails and the error is ignored.
        for (const auto& file : files_) std::filesystem::remove(path_ / file, ignored);
        std::filesystem::remove(path_, ignored);
    }
    SpanishChooserFolder(const SpanishChooserFolder&) = delete;
    SpanishChooserFolder& operator=(const SpanishChooserFolder&) = delete;

    QString path() const { return QString::fromStdString(path_.string()); }
    // A file of `bytes` spaces, last modified at `modified`; removed with
    // the folder.
    void add(const std::string& name, std::size_t bytes, const QDateTime& modified) {
        files_.push_back(name);
        spanishDatedFile(path_ / name, bytes, modified);
    }

private:
    const std::filesystem::path path_ = "/tmp/vexmoor-review";
    std::vector<std::string> files_;
};

// What a case showed: its texts and, for some, a review image.
struct SpanishShownWindow {
    // The constructor is not explicit, so a case can return its vector of texts directly, with no
    // image.
    SpanishShownWindow(std::vector<std::string> texts, QImage image = {})
        : texts(std::move(texts)), image(std::move(image)) {}
    std::vector<std::string> texts;
    QImage image;
};

struct SpanishWindowCase {
    const char* name;
    // A Spanish text the case shows, so that it is known to show the thing.
    const char* shows;
    // Throws when the thing to show cannot be found. The test records the throw as a failure of
    // that case.
    std::function<SpanishShownWindow()> open;
    // The review image's name, for the cases that draw one.
    const char* image = nullptr;
};

std::vector<SpanishWindowCase> spanishWindowCases() {
    using Rig = SpanishSettingsRig;
    // Each settings case gets a fresh rig inside its `open`. The window is built for that case and
    // closed when `open` returns.
    const auto settings = [](std::function<SpanishShownWindow(Rig&)> open) {
        return [open] {
            Rig rig;
            return open(rig);
        };
    };
    return {
        {"the question before deleting a macro", "Cancelar", settings([](Rig& rig) {
             MacrosTab& tab = rig.open<MacrosTab>("macros");
             tab.askToDeleteRow(0);
             test::settleEvents();
             QMessageBox& question = spanishShownOrThrow(tab.deletionDialog(), "question");
             return SpanishShownWindow(spanishShownTexts(question), test::windowWithDialog(rig.window(), question));
         }),
         "macros-delete-dialog-es.png"},
        {"the question about unsaved changes", "Descartar cambios", settings([](Rig& rig) {
             MacrosTab& tab = rig.open<MacrosTab>("macros");
             tab.macroList().setCurrentRow(0);
             test::settleEvents();
             // Typing " 2" into the name field leaves unsaved changes. Clicking New then has to
             // ask about them.
             QTest::keyClicks(&spanishShownOrThrow(tab.editorView(), "macro editor").nameField(), " 2");
             tab.newButton().click();
             test::settleEvents();
             QMessageBox& question = spanishShownOrThrow(tab.unsavedChangesDialog(), "question");
             return SpanishShownWindow(spanishShownTexts(question), test::windowWithDialog(rig.window(), question));
         }),
         "macros-unsaved-dialog-es.png"},
        {"the macro list's context menu", "Duplicar", settings([](Rig& rig) {
             MacrosTab& tab = rig.open<MacrosTab>("macros");
             QListWidget& list = tab.macroList();
             const QListWidgetItem& row = spanishShownOrThrow(list.item(0), "macro row");
             // The right click goes to the viewport at the row's centre, since the viewport is
             // what receives a list's mouse events.
             return spanishContextMenu(*list.viewport(), list.visualItemRect(&row).center());
         })},
        {"the macro editor and its slot action menu", "Añadir acción de ranura", settings([](Rig& rig) {
             MacrosTab& tab = rig.open<MacrosTab>("macros");
             tab.macroList().setCurrentRow(0);
             test::settleEvents();
             return spanishShownTexts(spanishShownOrThrow(tab.editorView(), "macro editor"));
         })},
        {"the chain editor", "Nueva cadena", settings([](Rig& rig) {
             PluginsTab& tab = rig.open<PluginsTab>("plugins");
             spanishShownOrThrow(tab.newChainButton(), "new chain button").click();
             test::settleEvents();
             QDialog& sheet = spanishShownOrThrow(tab.chainEditorSheet(), "chain editor");
             return SpanishShownWindow(spanishShownTexts(sheet), sheet.grab().toImage());
         }),
         "settings-tab-plugins-chain-editor-es.png"},
        {"the name prompt", "Guardar", settings([](Rig& rig) {
             PluginsTab& tab = rig.open<PluginsTab>("plugins");
             spanishShownOrThrow(tab.saveInsertsButton(), "save inserts button").click();
             test::settleEvents();
             return spanishShownTexts(spanishShownOrThrow(tab.namePromptSheet(), "name prompt"));
         })},
        {"the question before deleting a chain", "Cancelar", settings([](Rig& rig) {
             PluginsTab& tab = rig.open<PluginsTab>("plugins");
             const auto& rows = tab.chainRows();
             // With no chain rows, a null pointer is passed on, so the case throws instead of
             // indexing an empty list.
             spanishShownOrThrow(rows.empty() ? nullptr : rows.front().remove, "chain row").click();
             test::settleEvents();
             return spanishShownTexts(spanishShownOrThrow(tab.deletionDialog(), "question"));
         })},
        {"the quick action editor, each kind", "Ejecutar un elemento", settings([](Rig& rig) {
             QuickActionsTab& tab = rig.open<QuickActionsTab>("quickActions");
             const auto& rows = tab.rows();
             spanishShownOrThrow(rows.empty() ? nullptr : rows.front().edit, "quick action row").click();
             test::settleEvents();
             QWidget& sheet = spanishShownOrThrow(tab.sheet(), "quick action editor");
             std::vector<std::string> texts;
             // Each kind is clicked in turn, so that the fields each kind shows are read. The
             // texts of all kinds are collected together, and the image shows the last kind
             // clicked.
             for (QRadioButton* kind : sheet.findChildren<QRadioButton*>()) {
                 kind->click();
                 test::settleEvents();
                 const auto shown = spanishShownTexts(sheet);
                 texts.insert(texts.end(), shown.begin(), shown.end());
             }
             return SpanishShownWindow(texts, sheet.grab().toImage());
         }),
         "quick-action-editor-es.png"},
        {"the question before clearing what was learned", "Borrar aprendizaje", settings([](Rig& rig) {
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             rig.button(tab, "Clear Learning…").click();
             test::settleEvents();
             return spanishShownTexts(spanishShownOrThrow(tab.confirmation(), "question"));
         })},
        {"the question before importing a profile", "Elegir perfil…", settings([](Rig& rig) {
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             rig.button(tab, "Import Profile…").click();
             test::settleEvents();
             QMessageBox& question = spanishShownOrThrow(tab.confirmation(), "question");
             return SpanishShownWindow(spanishShownTexts(question), test::windowWithDialog(rig.window(), question));
         }),
         "settings-tab-advanced-import-es.png"},
        {"the file chooser of an export", "&Guardar", settings([](Rig& rig) {
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             rig.button(tab, "Export Profile…").click();
             test::settleEvents();
             QFileDialog& chooser = rig.fileChooser();
             // The folder is made after the chooser is already open, and it is removed when the
             // case returns, after the grab.
             SpanishChooserFolder folder;
             folder.add("Copia.json", 3000, QDateTime(QDate(2026, 12, 15), QTime(22, 54)));
             // Wide enough for the list's columns to show whole.
             chooser.resize(std::max(chooser.width(), 820), chooser.height());
             chooser.setDirectory(folder.path());
             // Drawn once the list shows the profile's details.
             spanishChooserRow(chooser, "Copia.json");
             test::settleEvents();
             return SpanishShownWindow(spanishShownTexts(chooser), chooser.grab().toImage());
         }),
         "file-chooser-export-es.png"},
        {"the file chooser of an import", "&Abrir", settings([](Rig& rig) { return rig.importChooser(); })},
        {"the file chooser's context menus", "Mostrar los archivos &ocultos", settings([](Rig& rig) {
             rig.importChooser();
             QFileDialog& chooser = rig.fileChooser();
             std::vector<std::string> texts;
             // Every visible item view of the chooser is right-clicked on its viewport, and all
             // their menus are collected.
             for (auto* view : chooser.findChildren<QAbstractItemView*>()) {
                 if (!view->isVisible()) continue;
                 const auto menu = spanishContextMenu(*view->viewport());
                 texts.insert(texts.end(), menu.begin(), menu.end());
             }
             return texts;
         })},
        {"the file chooser's question before replacing a file", "&No", settings([](Rig& rig) {
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             rig.button(tab, "Export Profile…").click();
             test::settleEvents();
             QFileDialog& chooser = rig.fileChooser();
             const test::TempDir folder;
             // The existing file is named after the app's own profile name in the current
             // language, the name the export suggests. Accepting the chooser then has to ask
             // whether to replace it.
             const std::string existing = L("Vexmoor Profile") + ".json";
             test::writeFile(folder / existing, "{}");
             chooser.setDirectory(QString::fromStdString(folder.path().string()));
             chooser.selectFile(QString::fromStdString(existing));
             // invokeMethod on an object of the same thread calls accept directly. The replace
             // question opens inside that call and is read by spanishModalQuestion's timer.
             return spanishModalQuestion([&chooser] { QMetaObject::invokeMethod(&chooser, "accept"); });
         })},
        {"the support tab's share menu", "Copiar enlace", settings([](Rig& rig) {
             return spanishMenuTexts(spanishShownOrThrow(rig.open<SupportTab>("support").shareMenu(), "share menu"));
         })},
        {"the settings window's application and Edit menus", "Salir de Vexmoor", settings([](Rig& rig) {
             // Opening any tab brings up the window with its menu bar.
             rig.open<SupportTab>("support");
             std::vector<std::string> texts;
             for (QAction* menu : spanishShownOrThrow(rig.window().findChild<QMenuBar*>(), "menu bar").actions()) {
                 texts.push_back(spanishRead(menu->text()));
                 const auto items = spanishMenuTexts(spanishShownOrThrow(menu->menu(), "menu"));
                 texts.insert(texts.end(), items.begin(), items.end());
             }
             return texts;
         })},
        {"a text field's own context menu", "&Pegar", settings([](Rig& rig) {
             MacrosTab& tab = rig.open<MacrosTab>("macros");
             tab.macroList().setCurrentRow(0);
             test::settleEvents();
             return spanishContextMenu(spanishShownOrThrow(tab.editorView(), "macro editor").nameField());
         })},
        {"the about window", "Cerrar",
         [] {
             QDialog* about = showAboutDialog(AboutContent::ofThisBuild(test::sourcePath("resources")));
             test::settleEvents();
             // The about window is fitted to its contents before it is grabbed for the image.
             about->adjustSize();
             SpanishShownWindow shown(spanishShownTexts(*about), about->grab().toImage());
             about->close();
             test::settleEvents();
             return shown;
         },
         "app-about-es.png"},
        {"the about window's credits menu", "Seleccionar todo",
         [] {
             QDialog* about = showAboutDialog(AboutContent::ofThisBuild(test::sourcePath("resources")));
             test::settleEvents();
             // The right click goes to the credits text edit's viewport, whose context menu is
             // Qt's own.
             auto texts =
                 spanishContextMenu(*spanishShownOrThrow(about->findChild<QTextEdit*>(), "credits").viewport());
             about->close();
             test::settleEvents();
             return texts;
         }},
        {"the tray menu", "Abrir la paleta",
         [] {
             PreviewEngine engine;
             // As on Linux, which has no Accessibility line.
             EngineStatus status;
             status.accessibility = AccessibilityStatus::unsupported;
             engine.setStatus(status);
             TrayStatusItem tray(
                 engine, [](const KeyCombo&) { return std::string("Ctrl+Shift+Super+P"); }, [] {});
             // The texts are read before the popup, and the popup is then used only for the image.
             auto texts = spanishMenuTexts(tray.menu());
             // Open, as a click on the icon opens it: the menu lays itself out.
             tray.menu().popup(QPoint(0, 0));
             test::settleEvents();
             SpanishShownWindow shown(texts, tray.menu().grab().toImage());
             tray.menu().hide();
             return shown;
         },
         "tray-menu-es.png"},
        {"the setup window, each step", "Siguiente",
         [] {
             QtExecutor executor;
             auto engine = std::make_shared<PreviewEngine>();
             RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
             // The final callback always returns false.
             OnboardingWindowController controller(engine, windows, executor, KeyComboFormatter{},
                                                   [] { return false; });
             controller.show();
             test::settleEvents();
             std::vector<std::string> texts;
             // Every onboarding step is visited through the model's go. The texts of each step are
             // appended, so the "Siguiente" case passes if any step shows it.
             for (const OnboardingStep step : OnboardingSteps::allCases) {
                 spanishShownOrThrow(controller.model().get(), "setup window").go(step);
                 test::settleEvents();
                 const auto shown = spanishShownTexts(spanishShownOrThrow(controller.window(), "setup window"));
                 texts.insert(texts.end(), shown.begin(), shown.end());
             }
             spanishShownOrThrow(controller.window(), "setup window").close();
             test::settleEvents();
             return texts;
         }},
    };
}

TEST(SpanishWindowsTest, NoDialogSheetOrMenuShowsEnglish) {
    const settingskit::ShownLanguage spanish(AppLanguage::spanish);
    // The review images of this test are drawn in the light appearance.
    const settingskit::ReviewAppearance light(Appearance::light);
    for (const SpanishWindowCase& c : spanishWindowCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        try {
            SpanishShownWindow shown = c.open();
            texts = std::move(shown.texts);
            // Only the cases with an image name save their image.
            if (c.image) test::saveReviewImage(shown.image, c.image);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not shown: " << error.what();
            continue;
        }
        const bool shown =
            std::find(texts.begin(), texts.end(), spanishRead(QString::fromUtf8(c.shows))) != texts.end();
        EXPECT_TRUE(shown) << "shows no “" << c.shows << "”";
        // Every text is checked, and each English one is reported separately with the reason `why`
        // gives.
        for (const std::string& text : texts)
            if (const std::string why = spanishEnglish().why(text); !why.empty())
                ADD_FAILURE() << "English: “" << text << "” (" << why << ")";
    }
}

// Dates, counts, sizes and durations in the Spanish windows are written as
// Spanish writes them (QLocale's Spanish, from the CLDR: a decimal comma,
// digits grouped only from five of them, abbreviated month names), Qt's
// own in the file chooser included; none as the environment's locale does.
TEST(SpanishWindowsTest, DatesAndNumbersAreWrittenAsInSpanish) {
    const settingskit::ShownLanguage spanish(AppLanguage::spanish);
    const settingskit::ReviewAppearance light(Appearance::light);
    // Explicit locales give both the expected Spanish strings and the English strings that must
    // not appear.
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Qt's own formatting, such as the file chooser's, follows the default locale. So the default
    // locale has to be Spanish while `spanish` is in scope.
    EXPECT_EQ(QLocale().language(), QLocale::Spanish) << "the default locale of Qt's own formatting";
    const QDateTime local(QDate(2026, 12, 15), QTime(22, 54, 10));
    // The catalog's build date is taken from the same local time, so its Spanish short date can be
    // compared.
    const Date built = test::secondsAfter1970(static_cast<double>(local.toSecsSinceEpoch()));

    struct Shown {
        std::vector<std::string> texts;
        std::vector<std::string> expected;  // each among `texts`, and not what English shows
        std::vector<std::string> english;
    };
    const struct {
        const char* name;
        std::function<Shown()> open;
    } cases[] = {
        {"the Cubase tab's counts and the date the catalog was read",
         [&] {
             SpanishSettingsRig rig;
             EngineStatus status;
             // 12410 has five digits and 2410 has four, so only the first one gets a group
             // separator in Spanish.
             status.catalog.commandCount = 12410;
             status.catalog.pluginCount = 2410;
             status.catalog.builtAt = built;
             rig.preview->setStatus(status);
             CubaseTab& tab = rig.open<CubaseTab>("cubase");
             // Throws when no catalog row carries the label, which fails only this case.
             const auto row = [](const CubaseTabForm& form, const std::string& label) {
                 for (const auto& r : form.catalogRows)
                     if (r.label == label) return r.value;
                 throw std::runtime_error("no row " + label);
             };
             // The same form is built once in each locale. Its Spanish "Read" value must be shown,
             // and its English one must not be.
             const CubaseTabForm inSpanish = CubaseTabForm::of(*rig.controller->model(), es);
             const CubaseTabForm inEnglish = CubaseTabForm::of(*rig.controller->model(), english);
             return Shown{
                 spanishShownTexts(tab),
                 {es.toString(12410).toStdString(), es.toString(2410).toStdString(), row(inSpanish, L("Read"))},
                 {english.toString(12410).toStdString(), row(inEnglish, L("Read"))}};
         }},
        {"the Advanced tab's memory and timings",
         [&] {
             SpanishSettingsRig rig;
             // 6815744 bytes / 1048576 = 6.5 MB. With the decimal comma, Spanish writes "6,5 MB"
             // and "12,5 ms", while English writes them with a point.
             rig.preview->setStats(EngineStats{.hotkeyToResults = {12.5}, .physicalFootprintBytes = 6815744});
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             return Shown{
                 spanishShownTexts(tab),
                 {es.toString(6.5, 'f', 1).toStdString() + " MB", es.toString(12.5, 'f', 1).toStdString() + " ms"},
                 {"6.5 MB", "12.5 ms"}};
         }},
        {"the file chooser's size, type and date",
         [&] {
             SpanishSettingsRig rig;
             const test::TempDir folder;
             // The file is dated and written before the chooser opens its folder.
             spanishDatedFile(folder / "Copia.json", 3000, local);
             AdvancedTab& tab = rig.open<AdvancedTab>("advanced");
             rig.button(tab, "Export Profile…").click();
             test::settleEvents();
             QFileDialog& chooser = rig.fileChooser();
             chooser.setDirectory(QString::fromStdString(folder.path().string()));
             // The type names are shared-mime-info's, with their translations.
             for (const std::string& column : cutChooserColumns(chooser, "Copia.json"))
                 ADD_FAILURE() << "the chooser cuts its column “" << column << "”";
             // The English date expected not to appear is the C locale's short form.
             return Shown{spanishChooserRow(chooser, "Copia.json"),
                          {es.formattedDataSize(3000).toStdString(), "documento JSON",
                           es.toString(local, QLocale::ShortFormat).toStdString()},
                          {english.formattedDataSize(3000).toStdString(), "JSON document",
                           QLocale::c().toString(local, QLocale::ShortFormat).toStdString()}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        try {
            // A case that throws is reported as not shown, and the loop moves on to the next case.
            shown = c.open();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not shown: " << error.what();
            continue;
        }
        std::string texts;
        // All the shown texts are joined, one per line, so that a failure message lists what was
        // found.
        for (const auto& text : shown.texts) texts += "\n  " + text;
        for (const auto& expected : shown.expected)
            EXPECT_TRUE(std::ranges::find(shown.texts, expected) != shown.texts.end())
                << "shows no “" << expected << "” among:" << texts;
        for (const auto& english : shown.english)
            EXPECT_TRUE(std::ranges::find(shown.texts, english) == shown.texts.end()) << "shows “" << english << "”";
    }
}

}  // namespace
}  // namespace vexmoor
