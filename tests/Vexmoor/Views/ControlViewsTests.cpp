// The hot-key recorder and the item search field as widgets, driven by
// synthetic key events with native scan codes; review images of both land
// in the build's screenshots/ folder.
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"
#include "Vexmoor/Controls/widgets/ElidedLabel.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Controls/widgets/SymbolButton.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vexmoor {
namespace {

void controlSave(QWidget& widget, const std::string& name) {
    // Sized to its contents and laid out before the grab, so the image does not show stale
    // geometry.
    widget.adjustSize();
    QApplication::processEvents();
    test::saveReviewImage(widget, name);
}

void controlSettle() {
    // Three rounds, so events posted while an earlier round is handled also run.
    for (int n = 0; n < 3; ++n) QApplication::processEvents();
}

// A key event as the X server reports it: the scan code is the X keycode.
void controlKey(QWidget& target, std::uint16_t macKey, Qt::KeyboardModifiers modifiers,
                QEvent::Type type = QEvent::KeyPress, int qtKey = Qt::Key_unknown) {
    // A key with no evdev code, such as the 0 passed for a bare modifier, gets code 0, so its scan
    // code is just the offset.
    const auto evdev = EvdevKeyCodes::evdevCode(macKey);
    // The scan code is the native code the recorder reads; qtKey only matters for the modifier
    // presses, which pass their own Qt key.
    QKeyEvent event(type, qtKey, modifiers, evdev.value_or(0) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
    QApplication::sendEvent(&target, &event);
}

constexpr std::uint16_t controlKeyP = 35;
constexpr std::uint16_t controlKeyEscape = 53;
constexpr std::uint16_t controlKeyF5 = 96;

KeyComboFormatter controlFormatter() {
    // Names only the P key, as "p"; every other key code has no name.
    return {[](std::uint16_t keyCode) -> std::optional<std::string> {
        if (keyCode == controlKeyP) return "p";
        return std::nullopt;
    }};
}

struct RecorderViewRig {
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    QWidget window;
    HotkeyRecorderView* recorder = nullptr;
    std::vector<std::optional<KeyCombo>> changes;

    RecorderViewRig() {
        auto* layout = new QVBoxLayout(&window);
        // The recorder is made with the shared engine, so the tests can check when its hot keys
        // are suspended.
        recorder = new HotkeyRecorderView(engine, controlFormatter(), &window);
        layout->addWidget(recorder);
        recorder->setCombo(KeyCombo{controlKeyP, KeyModifiers::command()});
        // The callback is attached after setCombo, so changes holds only what a test's own actions
        // cause.
        recorder->setOnChange([this](std::optional<KeyCombo> combo) { changes.push_back(combo); });
        window.show();
        controlSettle();
    }
    QPushButton& button() { return recorder->recordButton(); }
    bool recording() { return recorder->model().isRecording(); }
};

TEST(HotkeyRecorderViewTest, ClickRecordsAndTheKeyPressedBecomesTheShortcut) {
    RecorderViewRig rig;
    // The command modifier shows as "Ctrl", and the key name "p" in upper case.
    EXPECT_EQ(rig.button().text(), "Ctrl+P");
    rig.button().click();
    EXPECT_TRUE(rig.recording());
    // Recording suspends the engine's hot keys, so the pressed keys reach the recorder and not the
    // engine.
    EXPECT_TRUE(rig.engine->hotkeysSuspended());
    EXPECT_EQ(rig.button().text(), "Type the shortcut…");

    // The held modifiers show as they go down: Ctrl is command, Super control.
    controlKey(rig.button(), 0, Qt::ControlModifier, QEvent::KeyPress, Qt::Key_Control);
    EXPECT_EQ(rig.button().text(), "Ctrl+…");
    controlKey(rig.button(), 0, Qt::ControlModifier | Qt::ShiftModifier, QEvent::KeyPress, Qt::Key_Shift);
    controlKey(rig.button(), 0, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier, QEvent::KeyPress,
               Qt::Key_Super_L);
    EXPECT_EQ(rig.button().text(), "Ctrl+Shift+Super+…");
    // A non-modifier key ends the recording and reports one change with the held modifiers.
    controlKey(rig.button(), controlKeyP, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_FALSE(rig.recording());
    EXPECT_FALSE(rig.engine->hotkeysSuspended());
    ASSERT_EQ(rig.changes.size(), 1u);
    const KeyCombo recorded{controlKeyP, KeyModifiers::command() | KeyModifiers::shift() | KeyModifiers::control()};
    EXPECT_EQ(rig.changes[0], recorded);
    rig.recorder->setCombo(recorded);
    // The reported combo is shown only after setCombo; the test sets it itself.
    EXPECT_EQ(rig.button().text(), "Ctrl+Shift+Super+P");
}

TEST(HotkeyRecorderViewTest, WhileRecordingTheRecorderClaimsEveryShortcut) {
    RecorderViewRig rig;
    QKeyEvent idle(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(&rig.button(), &idle);
    // Outside recording the button leaves shortcuts to the rest of the application.
    EXPECT_FALSE(idle.isAccepted());
    rig.button().click();
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    // Ignored first, so the check below shows that the recorder itself accepted the event.
    override.ignore();
    QApplication::sendEvent(&rig.button(), &override);
    EXPECT_TRUE(override.isAccepted());

    // A refused key keeps recording and says why.
    controlKey(rig.button(), controlKeyP, Qt::NoModifier);
    EXPECT_TRUE(rig.recording());
    EXPECT_EQ(rig.recorder->messageText(), "A shortcut needs a modifier key such as Ctrl or Super.");
}

TEST(HotkeyRecorderViewTest, EveryWayOutResumesTheHotKeysWithoutAChange) {
    using Exit = std::function<void(RecorderViewRig&)>;
    struct Case {
        const char* name;
        Exit exit;
    } cases[] = {
        {"escape", [](RecorderViewRig& rig) { controlKey(rig.button(), controlKeyEscape, Qt::NoModifier); }},
        {"second click", [](RecorderViewRig& rig) { rig.button().click(); }},
        {"focus loss",
         [](RecorderViewRig& rig) {
             QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
             QApplication::sendEvent(&rig.button(), &focusOut);
         }},
        {"window deactivated",
         [](RecorderViewRig& rig) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&rig.window, &deactivate);
         }},
        {"hidden", [](RecorderViewRig& rig) { rig.window.hide(); }},
        {"destroyed",
         [](RecorderViewRig& rig) {
             delete rig.recorder;
             rig.recorder = nullptr;
         }},
        {"another recorder starts",
         [](RecorderViewRig& rig) {
             // Lives only inside this lambda; the second click below stops it before it is
             // destroyed.
             HotkeyRecorderView other(rig.engine, controlFormatter(), &rig.window);
             other.recordButton().click();
             // Starting the other recorder stops the first one, while the engine stays suspended
             // for the other.
             EXPECT_FALSE(rig.recording());
             EXPECT_TRUE(rig.engine->hotkeysSuspended());
             other.recordButton().click();
         }},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so every exit starts from a recording that has just begun.
        RecorderViewRig rig;
        rig.button().click();
        ASSERT_TRUE(rig.engine->hotkeysSuspended()) << c.name;
        c.exit(rig);
        EXPECT_FALSE(rig.engine->hotkeysSuspended()) << c.name;
        // After "destroyed" there is no recorder left to ask.
        if (rig.recorder) {
            EXPECT_FALSE(rig.recording()) << c.name;
        }
        EXPECT_TRUE(rig.changes.empty()) << c.name;
        // No recorder is left capturing once any of the exits has run.
        EXPECT_EQ(HotkeyRecorderModel::capturing(), nullptr) << c.name;
    }
}

TEST(HotkeyRecorderViewTest, ClearingAndTheLinesUnderTheButton) {
    RecorderViewRig rig;
    // Hidden until clearing is allowed.
    EXPECT_TRUE(rig.recorder->clearButton().isHidden());
    rig.recorder->setAllowsClearing(true);
    EXPECT_FALSE(rig.recorder->clearButton().isHidden());
    rig.recorder->clearButton().click();
    // Clearing reports one change with no combo.
    EXPECT_EQ(rig.changes, (std::vector<std::optional<KeyCombo>>{std::nullopt}));

    // A catalog command bound to Command+F5, the same combo the recorder then shows, so the
    // message names that command.
    rig.engine->setCatalog(Catalog{.commands = {Command::make(1, {"File", "Save"}, "Save", {"Command+F5"})}});
    rig.recorder->setCombo(KeyCombo{controlKeyF5, KeyModifiers::command()});
    rig.recorder->setProblem("Another app already uses this shortcut, so it does not work.");
    EXPECT_EQ(rig.recorder->messageText(),
              "In Cubase, Ctrl+F5 runs “Save”. Cubase will not get it while this shortcut is active.");
    EXPECT_EQ(rig.recorder->problemText(), "Another app already uses this shortcut, so it does not work.");
    controlSave(rig.window, "hotkey-recorder-idle.png");

    // While recording the problem steps aside; a rejection takes the line.
    rig.button().click();
    // Recording clears the problem line.
    EXPECT_EQ(rig.recorder->problemText(), "");
    controlKey(rig.button(), controlKeyP, Qt::AltModifier);
    // Alt as the only modifier is refused with its own message.
    EXPECT_EQ(rig.recorder->messageText(), "Alt alone cannot make a shortcut. Add Ctrl or Super.");
    controlSave(rig.window, "hotkey-recorder-recording.png");
}

struct SearchViewRig {
    SearchIndex index{{SearchItem::command(Command::make(1, {"Edit", "Undo"}, "Undo", {}), {}, {}),
                       SearchItem::command(Command::make(2, {"Edit", "Redo"}, "Redo", {}), {}, {}),
                       SearchItem::plugin(Plugin::make("p1", "Undo Delay", "Maker", {"Fx", "Delay"},
                                                       PluginFormat::vst3),
                                          {}),
                       SearchItem::macro(UserMacro{.id = UUID::random(), .name = "Undo twice"}, {})},
                      Synonyms::none()};
    QWidget window;
    ItemSearchFieldView* field = nullptr;
    std::vector<ItemRef> picks;

    SearchViewRig() {
        auto* layout = new QVBoxLayout(&window);
        // The field reads the rig's index through this callback each time it searches.
        field = new ItemSearchFieldView([this]() -> const SearchIndex& { return index; }, SearchScope::all(),
                                        "Add a command", 8, &window);
        field->setOnPick([this](const ItemRef& ref) { picks.push_back(ref); });
        layout->addWidget(field);
        window.resize(320, 200);
        window.show();
        controlSettle();
    }
    void type(const char* text) {
        // setText, not keystrokes: one change per call.
        field->field().setText(text);
        controlSettle();
    }
    void pressReturn() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&field->field(), &press);
        controlSettle();
    }
};

TEST(ItemSearchFieldViewTest, TypingListsAndReturnTakesTheFirstRow) {
    SearchViewRig rig;
    rig.type("undo");
    // Undo, the Undo Delay plug-in and the Undo twice macro; Redo does not contain "undo".
    ASSERT_EQ(rig.field->listedRows().size(), 3u);
    EXPECT_EQ(rig.field->listedRows()[0], ItemRef::command("Edit", "Undo"));
    controlSave(rig.window, "item-search-field.png");
    rig.pressReturn();
    EXPECT_EQ(rig.picks, std::vector<ItemRef>{ItemRef::command("Edit", "Undo")});
    // A pick empties the field and its list.
    EXPECT_EQ(rig.field->field().text(), "");
    EXPECT_TRUE(rig.field->listedRows().empty());

    // A click picks its own row, and the list goes on the next turn.
    rig.type("undo");
    // Row 1, the second row, is the plug-in.
    rig.field->clickRow(1);
    EXPECT_EQ(rig.picks.back(), ItemRef::plugin("P1"));
    // The list goes only after one more round of events.
    controlSettle();
    EXPECT_TRUE(rig.field->listedRows().empty());
}

TEST(ItemSearchFieldViewTest, BlankQueriesAndQueriesWithoutMatches) {
    SearchViewRig rig;
    rig.type("   ");
    EXPECT_TRUE(rig.field->listedRows().empty());
    // Blanks list nothing and show no "No matches" either.
    EXPECT_FALSE(rig.field->showsNoMatches());
    rig.type("zzz");
    EXPECT_TRUE(rig.field->showsNoMatches());
    rig.pressReturn();
    EXPECT_TRUE(rig.picks.empty());
    // Return with no row to pick keeps the typed text.
    EXPECT_EQ(rig.field->field().text(), "zzz");
}

// At the width the field asks for its placeholder, Qt draws the placeholder
// as a far wider field does; a pixel narrower, Qt cuts it with "…".
TEST(ItemSearchFieldViewTest, TheWidthForAWholePlaceholderIsTheNarrowestThatShowsIt) {
    const std::string placeholder = "Add a step: search commands, macros, plug-ins and chains";
    const SearchIndex index;
    const auto drawn = [&](int width) {
        // A new view for each width, so no state carries over from an earlier grab.
        ItemSearchFieldView view([&]() -> const SearchIndex& { return index; }, SearchScope::all(), placeholder, 8);
        // Without focus: no text cursor, which blinks, and no focus ring.
        view.field().setFocusPolicy(Qt::NoFocus);
        // The view is as wide as asked, and the field inside it fills it, as the check below
        // requires.
        view.resize(width, 60);
        view.show();
        controlSettle();
        EXPECT_EQ(view.field().width(), width);
        return view.field().grab().toImage();
    };
    QWidget context;
    const int whole = ItemSearchFieldView::widthShowingWhole(placeholder, context);
    // The placeholder's own width, rounded up to whole pixels.
    const int text = static_cast<int>(
        std::ceil(QFontMetricsF(context.font()).horizontalAdvance(QString::fromStdString(placeholder))));
    // The field needs more than the text itself: room for its margins and frame.
    ASSERT_GT(whole, text);
    // Up to the end of the text: the right edge of the frame comes after it.
    const QRect textPart(0, 0, whole - (whole - text) / 2, drawn(whole).height());
    const QImage wide = drawn(whole + 200).copy(textPart);
    // At the asked-for width the text part is drawn as in a field 200 pixels wider.
    EXPECT_EQ(drawn(whole).copy(textPart), wide);
    // One pixel less and the drawing differs, as when the placeholder is cut.
    EXPECT_NE(drawn(whole - 1).copy(textPart), wide);
}

// The indicator turns while shown, so it never reads as a finished bar, and
// stops when hidden.
TEST(BusyIndicatorTest, TurnsOnlyWhileShown) {
    QWidget window;
    auto* busy = new BusyIndicator(&window);
    // Not turning before it is first shown.
    EXPECT_FALSE(busy->isTurning());
    window.show();
    const int start = busy->phase();
    // Gives the indicator's timer time to advance its phase.
    QTest::qWait(150);
    EXPECT_TRUE(busy->isTurning());
    EXPECT_NE(busy->phase(), start);
    busy->hide();
    EXPECT_FALSE(busy->isTurning());
}

// A row too narrow for its texts ends them in "…" (the whole text is the
// tool tip); a selected row draws every text in the selection's colour, a
// missing item's red included, and takes its colours back when deselected.
TEST(ItemRowLabelTest, CutsWithAnEllipsisAndFollowsTheSelection) {
    QListWidget list;
    list.resize(200, 120);
    const QColor highlighted = list.palette().color(QPalette::HighlightedText);
    for (bool missing : {true, false}) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // A plain label ahead of the row label; findChild on the row finds it first.
        auto* number = new QLabel("1", row);
        layout->addWidget(number);
        // The title is too long for the 200-wide list, so it ends in "…"; the first row is made as
        // a missing item, the second not.
        layout->addWidget(new ItemRowLabel("list.number", "Starts after the previous step is done and more",
                                           std::string("Steps: 3"), missing, row),
                          1);
        auto* item = new QListWidgetItem(&list);
        item->setSizeHint(QSize(0, 34));
        list.setItemWidget(item, row);
    }
    // Hooked up before any row is selected, so the first selection below already recolours rows.
    ItemRowLabel::followSelection(list);
    list.show();
    controlSettle();
    // No meta-object of its own: findChild<ElidedLabel*> would take any label.
    const auto label = [&](int row) -> ElidedLabel* {
        for (QLabel* each : list.itemWidget(list.item(row))->findChildren<QLabel*>())
            if (auto* title = dynamic_cast<ElidedLabel*>(each)) return title;
        return nullptr;
    };
    const auto number = [&](int row) { return list.itemWidget(list.item(row))->findChild<QLabel*>(); };
    ASSERT_NE(label(0), nullptr);
    EXPECT_TRUE(label(0)->isElided());
    EXPECT_TRUE(label(0)->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label(0)->toolTip(), "Starts after the previous step is done and more");
    // The missing item's own colour, kept for the check after it is deselected.
    const QColor red = label(0)->palette().color(QPalette::WindowText);
    const QColor numberColor = number(0)->palette().color(QPalette::WindowText);
    EXPECT_NE(red, highlighted);

    // Selecting row 0 colours its every label, the number and the red title alike; row 1 keeps its
    // colours.
    list.setCurrentRow(0);
    EXPECT_EQ(label(0)->palette().color(QPalette::WindowText), highlighted);
    EXPECT_EQ(number(0)->palette().color(QPalette::WindowText), highlighted);
    EXPECT_NE(label(1)->palette().color(QPalette::WindowText), highlighted);
    list.setCurrentRow(1);
    // Deselected, row 0 takes back the red and the number's colour read before.
    EXPECT_EQ(label(0)->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(number(0)->palette().color(QPalette::WindowText), numberColor);
    EXPECT_EQ(label(1)->palette().color(QPalette::WindowText), highlighted);
}

// The colour a symbol shows over `background`: its most opaque pixel laid
// over it.
QColor controlSymbolOver(const QIcon& icon, QIcon::Mode mode, const QColor& background) {
    // The symbol drawn at 13 by 13 in the given mode.
    const QImage image = icon.pixmap(QSize(13, 13), mode).toImage();
    // Starts fully transparent, so any pixel with some opacity replaces it.
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > ink.alpha()) ink = image.pixelColor(x, y);
    // The most opaque pixel composed over the background: the colour the eye sees there.
    return test::over(ink, background);
}

// The difference between the two grey levels, from 0 to 255.
int controlContrast(const QColor& a, const QColor& b) { return std::abs(qGray(a.rgb()) - qGray(b.rgb())); }

// Symbol buttons on list rows as the editors have them: a disabled symbol
// is plainly fainter than an enabled one, and on the selected row both take
// the selection's text colour instead of fading into its background.
TEST(SymbolButtonTest, DisabledAndSelectedSymbolsStandOutInEitherAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const settingskit::ReviewAppearance shown(appearance);
        QListWidget list;
        list.resize(200, 80);
        for (int i = 0; i < 2; ++i) {
            // Made before it joins the list, as the editors' rows are.
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            // The first button, enabled; the second, disabled.
            layout->addWidget(new SymbolButton("chevron.up", "Move up", row));
            auto* down = new SymbolButton("chevron.down", "Move down", row);
            down->setEnabled(false);
            layout->addWidget(down);
            auto* item = new QListWidgetItem(&list);
            item->setSizeHint(QSize(0, 30));
            list.setItemWidget(item, row);
        }
        // Hooked up after the rows are added and before a row is selected.
        ItemRowLabel::followSelection(list);
        list.show();
        list.setCurrentRow(0);
        controlSettle();
        const auto buttons = [&](int row) {
            std::vector<SymbolButton*> found;
            for (QWidget* child : list.itemWidget(list.item(row))->findChildren<QWidget*>())
                if (auto* button = dynamic_cast<SymbolButton*>(child)) found.push_back(button);
            return found;
        };
        // Each row holds its two symbol buttons.
        ASSERT_EQ(buttons(1).size(), 2u);
        const QColor base = list.palette().color(QPalette::Base);
        const QColor selection = list.palette().color(QPalette::Highlight);

        // Row 1 is not selected, so its symbols are measured over the list's base colour.
        const int enabled = controlContrast(controlSymbolOver(buttons(1)[0]->icon(), QIcon::Normal, base), base);
        const int disabled = controlContrast(controlSymbolOver(buttons(1)[1]->icon(), QIcon::Disabled, base), base);
        EXPECT_GE(enabled, 90);
        EXPECT_GE(enabled - disabled, 40) << "a disabled arrow must not pass for an enabled one";
        EXPECT_GE(disabled, 25) << "still there";

        EXPECT_TRUE(buttons(0)[0]->isOnSelection());
        EXPECT_FALSE(buttons(1)[0]->isOnSelection());
        // Row 0 is selected, so its symbols are measured over the selection colour.
        const int onSelection =
            controlContrast(controlSymbolOver(buttons(0)[0]->icon(), QIcon::Normal, selection), selection);
        const int disabledOnSelection =
            controlContrast(controlSymbolOver(buttons(0)[1]->icon(), QIcon::Disabled, selection), selection);
        EXPECT_GE(onSelection, 120) << "the symbol must not fade into the selection";
        // On the selection too, the disabled symbol must be fainter than the enabled one by the
        // same margin.
        EXPECT_GE(onSelection - disabledOnSelection, 40);

        // Moving the selection hands the selection state from row 0's buttons to row 1's.
        list.setCurrentRow(1);
        controlSettle();
        EXPECT_FALSE(buttons(0)[0]->isOnSelection());
        EXPECT_TRUE(buttons(1)[0]->isOnSelection());
    }
}

// The question box draws its own edge: a desktop draws a dark box over a
// dark window without a frame that shows.
TEST(ConfirmationBoxTest, TheBoxHasAVisibleEdgeInEitherAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const settingskit::ReviewAppearance shown(appearance);
        QWidget window;
        window.resize(500, 300);
        window.show();
        QMessageBox* box = ConfirmationBox::make("Delete the macro “Drums”?", &window);
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        box->addButton("Delete", QMessageBox::DestructiveRole);
        // Opened with Cancel passed as its second argument.
        ConfirmationBox::open(*box, cancel);
        controlSettle();
        const QImage image = box->grab().toImage();
        // The edge points are the middles of the four sides.
        const int middle = image.height() / 2;
        for (const QPoint& edge : {QPoint(0, middle), QPoint(image.width() - 1, middle), QPoint(image.width() / 2, 0),
                                   QPoint(image.width() / 2, image.height() - 1)}) {
            // Names the point in a failure: x times 10000 plus y.
            SCOPED_TRACE(edge.x() * 10000 + edge.y());
            // The matching point 4 pixels inside the edge, held within the image.
            const QPoint inside(std::clamp(edge.x(), 4, image.width() - 5), std::clamp(edge.y(), 4, image.height() - 5));
            // Each edge pixel must differ from the inside by at least 30 grey levels.
            EXPECT_GE(controlContrast(image.pixelColor(edge), image.pixelColor(inside)), 30);
        }
        // Closes the box before it is deleted, so the next appearance starts without it.
        box->done(0);
        delete box;
    }
}

}  // namespace
}  // namespace vexmoor
