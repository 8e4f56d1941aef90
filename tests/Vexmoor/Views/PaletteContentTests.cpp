/*
 * Drives the palette's widgets directly, with no engine, by applying state and sending raw mouse
 * events. The tests cover the result list (selection set only by applied state, clicks reported by
 * row id, scrolling to the selected row with its header), the context bar's chips, the footer's
 * hints and pin, the progress line, and the content view's height and parts. They also cover the
 * background, which follows the palette's window colour, and the resize handles' width proposals.
 * contentSection builds sections of numbered rows, and the mouse helpers address the list's
 * viewport, where item views take mouse input.
 */
#include "Vexmoor/Palette/PaletteBarLayout.hpp"
#include "Vexmoor/Palette/PaletteListModel.hpp"
#include "Vexmoor/Palette/widgets/ContextBarView.hpp"
#include "Vexmoor/Palette/widgets/FooterView.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Palette/widgets/PaletteListView.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

PaletteSection contentSection(std::string id, std::optional<std::string> title, int rows) {
    // Row ids are the section id plus an index: "A" with 3 rows gives "A0", "A1" and "A2", titled
    // "Row A0" and so on.
    PaletteSection section{std::move(id), std::move(title), {}};
    for (int i = 0; i < rows; ++i) {
        PaletteRow row;
        row.id = section.id + std::to_string(i);
        row.title = "Row " + row.id;
        section.rows.push_back(std::move(row));
    }
    return section;
}

void paletteContentMouse(QWidget& target, QEvent::Type type, QPoint at) {
    // The left button counts as held for press, move and double click, and as released for a
    // release.
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void paletteListClick(PaletteListView& list, QPoint at) {
    paletteContentMouse(*list.viewport(), QEvent::MouseButtonPress, at);
    paletteContentMouse(*list.viewport(), QEvent::MouseButtonRelease, at);
}

// A list three rows high over two sections of ten rows: A's header, A0..A9,
// B's header, B0..B9.
class PaletteListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 128 pixels high, three 40-pixel rows plus 8, so ten rows in a section force scrolling.
        list.resize(600, 3 * 40 + 8);
        list.show();
        list.onClick = [this](const std::string& id) { clicks.push_back(id); };
        list.onDoubleClick = [this](const std::string& id) { doubleClicks.push_back("double " + id); };
    }

    void render(const std::optional<std::string>& selected) {
        list.apply(PaletteListItem::items({contentSection("A", "Alpha", 10), contentSection("B", "Beta", 10)}),
                   selected, true);
        // processEvents lets the scroll that apply leaves pending take place.
        QApplication::processEvents();
    }

    std::optional<int> selectedRow() const {
        const auto rows = list.selectionModel()->selectedIndexes();
        // Anything other than exactly one selected index counts as no selection.
        if (rows.size() != 1) return std::nullopt;
        return rows.front().row();
    }

    bool fullyVisible(int row) const {
        // A row counts as visible only if its whole rectangle lies inside the viewport.
        return list.viewport()->rect().contains(list.visualRect(list.model()->index(row, 0)));
    }

    PaletteListView list;
    std::vector<std::string> clicks;
    std::vector<std::string> doubleClicks;
};

TEST_F(PaletteListViewTest, SelectionIsAlwaysTheViewStates) {
    render("A1");
    // Row indices count headers: 0 is A's header and 1 is A0, so A1 is row 2. Headers are 24 high
    // and rows 40.
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).height(), 24);
    EXPECT_EQ(list.visualRect(list.model()->index(1, 0)).height(), 40);

    // A click reports the row and leaves the selection where the state put it.
    paletteListClick(list, list.visualRect(list.model()->index(1, 0)).center());
    EXPECT_EQ(clicks, std::vector<std::string>{"A0"});
    EXPECT_EQ(selectedRow(), 2);

    // Headers and empty space report nothing.
    paletteListClick(list, list.visualRect(list.model()->index(0, 0)).center());
    render("B9");
    list.apply({}, std::nullopt, true);
    list.apply(PaletteListItem::items({contentSection("A", "Alpha", 1)}), "A0", true);
    QApplication::processEvents();
    // After a one-row section, the header ends at 24 and A0 at 64, so y 110 hits empty space.
    paletteListClick(list, QPoint(300, 110));
    EXPECT_EQ(clicks, std::vector<std::string>{"A0"});

    // The platform reports the first click of a double click as a click.
    const QPoint row = list.visualRect(list.model()->index(1, 0)).center();
    paletteListClick(list, row);
    paletteContentMouse(*list.viewport(), QEvent::MouseButtonDblClick, row);
    paletteContentMouse(*list.viewport(), QEvent::MouseButtonRelease, row);
    // The second "A0" click is the first half of the double click, and the double click adds one
    // entry of its own.
    EXPECT_EQ(clicks, (std::vector<std::string>{"A0", "A0"}));
    EXPECT_EQ(doubleClicks, std::vector<std::string>{"double A0"});
    // Selection is row 1 because the last applied state selected A0 in the one-row list.
    EXPECT_EQ(selectedRow(), 1);

    // An id that names no row, or none, clears the selection and scrolls nowhere.
    for (const std::optional<std::string>& id : {std::optional<std::string>("B3"), std::optional<std::string>()}) {
        list.apply(PaletteListItem::items({contentSection("A", "Alpha", 1)}), id, true);
        EXPECT_EQ(selectedRow(), std::nullopt);
        EXPECT_EQ(list.pendingScrollIndex(), std::nullopt);
    }
}

TEST_F(PaletteListViewTest, ScrollingShowsTheSelectedRowAndItsHeader) {
    // A9 is row 10, past the three visible rows, so the list scrolls down.
    render("A9");
    EXPECT_TRUE(fullyVisible(10));
    EXPECT_GT(list.verticalScrollBar()->value(), 0);

    // The first row of a later section brings its header along, also when
    // the list scrolls up to it.
    render("B5");
    // B5 is row 17. Scrolled there, the header of section B, row 11, is out of view.
    EXPECT_FALSE(fullyVisible(11));
    render("B0");
    // B0, row 12, brings its header, row 11, back into view while scrolling up.
    EXPECT_TRUE(fullyVisible(12));
    EXPECT_TRUE(fullyVisible(11));

    // The first row of the list scrolls to the very top, its header shown.
    render("A0");
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(fullyVisible(0));

    // Several renders before the event loop turns scroll once, to the last.
    list.apply(PaletteListItem::items({contentSection("A", "Alpha", 10), contentSection("B", "Beta", 10)}), "B9",
               true);
    list.apply(PaletteListItem::items({contentSection("A", "Alpha", 10), contentSection("B", "Beta", 10)}), "B5",
               true);
    QApplication::processEvents();
    // Only the last apply, B5 at row 17, takes effect; B9 at row 21 is not scrolled to.
    EXPECT_TRUE(fullyVisible(17));
    EXPECT_FALSE(fullyVisible(21));
}

TEST(ContextBarViewTest, ChipsAppearByTheBarsFlagsInTheirOrder) {
    ContextBarView view;
    view.resize(680, 30);
    view.show();
    const std::vector<const QWidget*> all = {&view.trackDot(),     &view.trackLabel(),     &view.uncertainChip(),
                                             &view.selectionChip(), &view.windowChip(),     &view.recordingChip(),
                                             &view.macroRecordingChip(), &view.warningChip()};
    // Before any bar is set, every chip and the track parts are hidden.
    for (const QWidget* child : all) EXPECT_FALSE(child->isVisible());

    view.setBar({.trackName = "Bass",
                 .trackColor = RGBA{0.2, 0.4, 0.9, 1},
                 .selection = "3 events",
                 .isCubaseRecording = true,
                 .isRecordingMacro = true,
                 .warning = "Script outdated"});
    const QRect warning = view.warningChip().geometry();
    const QRect macro = view.macroRecordingChip().geometry();
    const QRect recording = view.recordingChip().geometry();
    // Chips on the right are laid out from the right: the warning ends 14 from the edge, at 666,
    // and each chip before it ends 6 before the next one starts.
    EXPECT_EQ(warning.x() + warning.width(), 680 - 14);
    EXPECT_EQ(macro.x() + macro.width(), warning.x() - 6);
    EXPECT_EQ(recording.x() + recording.width(), macro.x() - 6);
    // The measured frame is the chip's own natural width: text is not cut.
    EXPECT_EQ(recording.width(), view.recordingChip().sizeHint().width());
    EXPECT_EQ(view.selectionChip().geometry().width(), view.selectionChip().sizeHint().width());
    EXPECT_EQ(view.trackLabel().width(), view.trackLabel().naturalSize().width());
    // The bar's RGBA doubles become the dot's QColor through fromRgbF.
    EXPECT_EQ(view.trackDot().color(), QColor::fromRgbF(0.2f, 0.4f, 0.9f, 1.0f));
    EXPECT_EQ(view.recordingChip().text(), "REC");
    EXPECT_EQ(view.macroRecordingChip().text(), "REC Macro");
    EXPECT_FALSE(view.uncertainChip().isVisible());

    // An unconfirmed track without a name keeps its dot, in no colour, then "?".
    view.setBar({.trackUncertain = true});
    EXPECT_TRUE(view.trackDot().isVisible());
    EXPECT_EQ(view.trackDot().color(), std::nullopt);
    EXPECT_EQ(view.uncertainChip().text(), "?");
    EXPECT_EQ(view.uncertainChip().accessibleName(), "Track not confirmed yet");
    EXPECT_FALSE(view.trackLabel().isVisible());

    // A bar of 148 leaves the right group no room: width 0 at the edge.
    view.resize(148, 30);
    view.setBar({.isCubaseRecording = true, .warning = "Offline"});
    // At 148 wide, the warning starts at 148 − 14 = 134 and the recording chip at 134 − 6 = 128,
    // both with width 0 and the chips' 18-pixel height.
    EXPECT_EQ(view.warningChip().geometry(), QRect(134, 6, 0, 18));
    EXPECT_EQ(view.recordingChip().geometry(), QRect(128, 6, 0, 18));
}

TEST(FooterViewTest, HintsShowWholeOrHiddenAndThePinTakesRoom) {
    FooterView footer;
    footer.resize(680, 30);
    footer.show();
    auto hint = [](std::string keys, std::string label, FooterHint::Style style = FooterHint::Style::normal) {
        return FooterHint{std::move(keys), std::move(label), style};
    };
    // The keys are display strings only; the test sends no key presses.
    const std::vector<FooterHint> five = {hint("↩", "Run"), hint("⌘↩", "Run and keep open"), hint("⌘K", "Actions"),
                                          hint("⌘D", "Favorite"), hint("⌘⌫", "Remove", FooterHint::Style::destructive)};
    auto visible = [&] {
        std::vector<bool> shown;
        for (const FooterHintView* view : footer.hintViews()) shown.push_back(view->isVisible());
        return shown;
    };
    footer.apply(five, false);
    EXPECT_EQ(visible(), std::vector<bool>(5, true));
    // The destructive style colours both the keys and the text red.
    EXPECT_EQ(footer.hintViews()[4]->keysLabel().textColor(), AppColor::red);
    EXPECT_EQ(footer.hintViews()[4]->textLabel().textColor(), AppColor::red);
    // The accessible name joins keys and label with a space.
    EXPECT_EQ(footer.hintViews()[1]->accessibleName(), "⌘↩ Run and keep open");

    footer.apply({hint("esc", "Back", FooterHint::Style::disabled), hint("↩", "Run")}, false);
    // Hint views are kept after fewer hints are applied: with two hints, the other three stay as
    // hidden views.
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(footer.hintViews()[0]->keysLabel().textColor(), AppColor::tertiaryLabel);
    footer.apply(five, false);
    EXPECT_EQ(visible(), std::vector<bool>(5, true));
    // Applying five hints again reuses the views, and the fifth holds the fifth hint.
    EXPECT_EQ(footer.hintViews()[4]->hint(), five[4]);

    // A narrow footer shortens a long first hint to the free width and
    // hides the rest.
    auto longFirst = five;
    longFirst[0].label = "Run the selected command in Cubase";
    footer.apply(longFirst, false);
    footer.resize(160, 30);
    // The resize after apply triggers a new layout. The first hint fills the width between
    // 14-pixel margins, 160 − 28 = 132 wide, at the footer's full height.
    EXPECT_EQ(footer.hintViews()[0]->geometry(), QRect(14, 0, 160 - 28, 30));
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false, false, false}));

    // Pinned: the pin sits at the right end and the hints end 24 further left.
    footer.resize(680, 30);
    footer.apply(five, true);
    EXPECT_TRUE(footer.pinView().isVisible());
    // The 14-pixel pin starts at 680 − 28 = 652: a 14 margin and its own 14 width from the right
    // edge.
    EXPECT_EQ(footer.pinView().geometry(), QRect(680 - 28, 8, 14, 14));
    footer.apply(five, false);
    EXPECT_FALSE(footer.pinView().isVisible());
}

TEST(ProgressLineViewTest, AnAbsentTextClearsTheLabel) {
    ProgressLineView view;
    view.resize(680, 24);
    view.apply(std::string("Step 2 of 3: Quantize"));
    EXPECT_EQ(view.label().text(), "Step 2 of 3: Quantize");
    EXPECT_EQ(view.label().geometry().x(), 34);
    view.apply(std::nullopt);
    // nullopt leaves an empty label rather than keeping the old text.
    EXPECT_EQ(view.label().text(), "");
}

TEST(PaletteContentViewTest, ApplyAnswersTheHeightAndShowsTheParts) {
    PaletteContentView view;
    view.resize(680, 400);
    view.show();

    PaletteViewState state;
    state.placeholder = "Search commands";
    // A state with only a placeholder yields 108, with the list and mode label hidden.
    EXPECT_EQ(view.apply(state, 8, true), 108);
    EXPECT_EQ(view.field().placeholderText(), "Search commands");
    EXPECT_FALSE(view.listView().isVisible());
    EXPECT_FALSE(view.modeLabel().isVisible());
    EXPECT_EQ(view.field().accessibleName(), "Search");

    state.sections = {contentSection("results", "Results", 3)};
    EXPECT_EQ(view.apply(state, 8, true), 261);
    EXPECT_TRUE(view.listView().isVisible());
    // The list starts at 30 + 1 + 46 + 1 = 78 and is 152 high: a 24 header, three 40 rows and 8.
    // The total height grows from 108 by 153.
    EXPECT_EQ(view.listView().geometry(), QRect(0, 30 + 1 + 46 + 1, 680, 152));

    state.mode = PaletteMode::slotManager();
    state.progress = "Step 1 of 2";
    // The mode label and the progress line add 24 each, 309 in all.
    EXPECT_EQ(view.apply(state, 8, true), 261 + 24 + 24);
    EXPECT_TRUE(view.modeLabel().isVisible());
    EXPECT_EQ(view.modeLabel().text(), "Insert slots of the selected track");
    EXPECT_TRUE(view.progressView().isVisible());
    EXPECT_EQ(view.progressView().label().text(), "Step 1 of 2");
    // The footer starts at 30 + 1 + 46 + 24 + 1 + 152 + 24 + 1 = 279, with the mode label and the
    // progress line both above it.
    EXPECT_EQ(view.footerView().geometry().y(), 30 + 1 + 46 + 24 + 1 + 152 + 24 + 1);

    state.mode = PaletteMode::slotPicker("Reverb");
    view.apply(state, 8, true);
    // For slotPicker the mode label shows the name it was given.
    EXPECT_EQ(view.modeLabel().text(), "Reverb");
}

TEST(PaletteContentViewTest, TheBackgroundFollowsTheAppearance) {
    PaletteContentView view;
    EXPECT_EQ(view.background().material(), PaletteMaterial::popover);
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    view.setPalette(dark);
    // Changing only the palette's window colour to a dark one switches the material from popover
    // to headsUpDisplay.
    EXPECT_EQ(view.background().material(), PaletteMaterial::headsUpDisplay);
}

TEST(PaletteResizeHandleTest, DragsProposeWidthsNeverBelowTheMinimum) {
    PaletteContentView view;
    view.resize(680, 300);
    view.show();
    std::vector<std::pair<double, bool>> proposals;
    for (PaletteResizeHandle* handle : {&view.leftHandle(), &view.rightHandle()}) {
        handle->onResize = [&](double width, bool ended) { proposals.emplace_back(width, ended); };
    }
    // Each handle is a strip 5 wide over the full height, one at each edge.
    EXPECT_EQ(view.leftHandle().geometry(), QRect(0, 0, 5, 300));
    EXPECT_EQ(view.rightHandle().geometry(), QRect(675, 0, 5, 300));

    paletteContentMouse(view.leftHandle(), QEvent::MouseButtonPress, {2, 50});
    paletteContentMouse(view.leftHandle(), QEvent::MouseMove, {2 - 100, 50});
    paletteContentMouse(view.leftHandle(), QEvent::MouseButtonRelease, {2 + 200, 50});
    paletteContentMouse(view.rightHandle(), QEvent::MouseButtonPress, {2, 50});
    paletteContentMouse(view.rightHandle(), QEvent::MouseButtonRelease, {2 + 40, 50});
    // Proposals are measured from the press point against the starting width of 680. Left handle:
    // moving 100 left gives 780; releasing 200 right would give 480 and is proposed as 560, the
    // minimum in the test's name. Right handle: releasing 40 right gives 720. Only releases are
    // marked as ended.
    const std::vector<std::pair<double, bool>> expected = {{780, false}, {560, true}, {720, true}};
    EXPECT_EQ(proposals, expected);
}

}  // namespace
}  // namespace vexmoor
