/*
 * Checks the flat list model that turns palette sections into one list of header and row items,
 * and the helpers that decide how a row looks and is spoken. `listModelSection` builds sections,
 * and `PaletteListItem::items` flattens them. A titled section adds a header item before its rows,
 * and an untitled one adds none. `PaletteListModel::apply` takes a whole new list and a shortcut
 * flag, and tells views through Qt's remove, insert and change signals. `ListModelRecorder`
 * replays those signals to prove that their offsets are right. The `PaletteRowLook` tests pin the
 * colour and tint rules, the highlight runs and the spoken label order.
 */
#include "Vexmoor/Palette/PaletteListModel.hpp"
#include "Vexmoor/Palette/PaletteRowLook.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Each row gets its id and the title "Title <id>", so rows differ only by id until a test edits a
// field. A null title gives a section with no header item.
PaletteSection listModelSection(std::string id, std::optional<std::string> title, std::vector<std::string> rowIDs) {
    PaletteSection section{std::move(id), std::move(title), {}};
    for (auto& rowID : rowIDs) {
        PaletteRow row;
        row.id = rowID;
        row.title = "Title " + rowID;
        section.rows.push_back(std::move(row));
    }
    return section;
}

// Replays the model's signals onto a copy of what it showed before, as a
// view does, and writes each one down: "-first..last" removed,
// "+first..last" inserted, "~first..last" changed. When the offsets are
// right the copy ends equal to the model.
class ListModelRecorder {
public:
    // The mirror copies the model's items when the recorder is built, so it must be built after
    // the starting state is applied.
    explicit ListModelRecorder(PaletteListModel& model) : model_(model), mirror_(model.items()) {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            events.push_back("-" + range(first, last));
            // The range is inclusive, hence last + 1. Offsets are read against the mirror as it
            // stands when each signal arrives, so removals sent in the wrong order would erase the
            // wrong items.
            mirror_.erase(mirror_.begin() + first, mirror_.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            events.push_back("+" + range(first, last));
            // Each new item is read back from the model at its offset, in ascending order, so each
            // lands where the model already holds it.
            for (int i = first; i <= last; ++i) mirror_.insert(mirror_.begin() + i, model_.item(i));
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             events.push_back("~" + range(top.row(), bottom.row()));
                             // Changed offsets take the model's current item, so a wrong offset
                             // leaves the mirror unequal to the model.
                             for (int i = top.row(); i <= bottom.row(); ++i) mirror_[static_cast<std::size_t>(i)] = model_.item(i);
                         });
        // A reset is only written down and the mirror is not rebuilt.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { events.push_back("reset"); });
    }

    const std::vector<PaletteListItem>& mirror() const { return mirror_; }
    std::vector<std::string> events;

private:
    static std::string range(int first, int last) { return std::to_string(first) + ".." + std::to_string(last); }

    PaletteListModel& model_;
    std::vector<PaletteListItem> mirror_;
};

// Offsets count every flattened item. In `results` the header sits at 0 and rows "1" to "5" at 1
// to 5.
TEST(PaletteListModelTest, AppliesEachRenderAsItsKeyedDifference) {
    using Sections = std::vector<PaletteSection>;
    const Sections results = {listModelSection("results", "Results", {"1", "2", "3", "4", "5"})};
    auto retitled = results;
    retitled[0].rows[3].title = "Title 4, now longer";
    auto highlighted = results;
    highlighted[0].rows[0].highlights = {{0, 2}};
    highlighted[0].rows[1].highlights = {{1, 3}};
    highlighted[0].rows[3].isFavorite = true;

    struct Case {
        const char* name;
        Sections before;
        Sections after;
        bool showsShortcutsAfter;
        std::vector<std::string> events;
    };
    // Worked cases: the first render of `results` is six items, so "+0..5". Retitling the row with
    // id "4" touches offset 4. Narrowing to "1" and "4" drops offset 5 first and then 2..3, so the
    // lower offsets stay valid while the back is removed. Moving "5" to a titled section removes
    // offset 5 and inserts that section's header and row at 5..6.
    const std::vector<Case> cases = {
        {"first render inserts everything at once", {}, results, true, {"+0..5"}},
        {"an unchanged render sends nothing", results, results, true, {}},
        {"a new title refreshes its row in place", results, retitled, true, {"~4..4"}},
        {"neighbouring changes refresh as one run", results, highlighted, true, {"~1..2", "~4..4"}},
        {"the shortcut setting refreshes every row", results, results, false, {"~0..5"}},
        {"typing narrows: removals from the back, runs at once",
         results,
         {listModelSection("results", "Results", {"1", "4"})},
         true,
         {"-5..5", "-2..3"}},
        {"a row moved to another section is removed and inserted",
         results,
         {listModelSection("results", "Results", {"1", "2", "3", "4"}),
          listModelSection("recent", "Recent", {"5"})},
         true,
         {"-5..5", "+5..6"}},
        {"a header appears above kept rows",
         {listModelSection("results", {}, {"1", "2"})},
         {listModelSection("results", "Results", {"1", "2"})},
         true,
         {"+0..0"}},
        {"insertions land at their final offsets",
         {listModelSection("results", {}, {"2", "4"})},
         {listModelSection("results", {}, {"1", "2", "3", "4", "5"})},
         true,
         {"+0..0", "+2..2", "+4..4"}},
        {"a kept row changed next to an insertion is refreshed at its new offset",
         {listModelSection("results", {}, {"2", "3"})},
         [] {
             // Row "3" moves from offset 1 to 2 once "1" is inserted in front, so its subtitle
             // change must be reported at 2.
             auto after = Sections{listModelSection("results", {}, {"1", "2", "3"})};
             after[0].rows[2].subtitle = "Audio";
             return after;
         }(),
         true,
         {"+0..0", "~2..2"}},
        {"everything cleared", results, {}, true, {"-0..5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteListModel model;
        // The starting state always shows shortcuts. Only the second apply is recorded.
        model.apply(PaletteListItem::items(c.before), true);
        ListModelRecorder recorder(model);
        const auto after = PaletteListItem::items(c.after);
        // With the same items but shortcuts hidden, every offset is reported as changed.
        model.apply(after, c.showsShortcutsAfter);
        EXPECT_EQ(recorder.events, c.events);
        // The model, the mirror rebuilt from signals and the row count must all match the
        // flattened target.
        EXPECT_EQ(model.items(), after);
        EXPECT_EQ(recorder.mirror(), after);
        EXPECT_EQ(model.rowCount(), static_cast<int>(after.size()));
    }
}

TEST(PaletteListModelTest, HeadersAreNotSelectableAndRowsAreSpoken) {
    auto sections = std::vector<PaletteSection>{listModelSection("results", "Results", {"1"})};
    PaletteRow& row = sections[0].rows[0];
    row.title = "Reverb";
    row.shortcut = "⌥R";
    row.subtitle = "Plug-in";
    row.isFavorite = true;
    PaletteListModel model;
    model.apply(PaletteListItem::items(sections), true);

    // Offset 0 is the "Results" header and offset 1 its only row.
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.index(1)).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(model.data(model.index(0), Qt::AccessibleTextRole).toString(), "Results");
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), "Reverb");
    // The spoken order is title, subtitle, shortcut, then "Favorite".
    EXPECT_EQ(model.data(model.index(1), Qt::AccessibleTextRole).toString(), "Reverb, Plug-in, ⌥R, Favorite");

    // A shortcut that is not shown is not spoken either.
    model.apply(PaletteListItem::items(sections), false);
    // The same items are applied again with shortcuts hidden, so the shortcut drops out of the
    // spoken text.
    EXPECT_EQ(model.data(model.index(1), Qt::AccessibleTextRole).toString(), "Reverb, Plug-in, Favorite");
    // Offset 2 is past the two items, so no data is returned.
    EXPECT_FALSE(model.data(model.index(2), Qt::AccessibleTextRole).isValid());
}

TEST(PaletteListModelTest, SelectionAndScrollingTargets) {
    // Section "c" has no title and adds no header, and id "2" occurs twice.
    const auto items = PaletteListItem::items({listModelSection("a", "A", {"1", "2"}),
                                               listModelSection("b", "B", {"3"}), listModelSection("c", {}, {"2"})});
    // 0 header A, 1 row 1, 2 row 2, 3 header B, 4 row 3, 5 row 2 of c.
    EXPECT_EQ(selectedIndex(items, std::string("2")), 2u);  // the first row with the id
    EXPECT_EQ(selectedIndex(items, std::string("9")), std::nullopt);
    EXPECT_EQ(selectedIndex(items, std::nullopt), std::nullopt);
    EXPECT_EQ(selectedIndex(items, std::string("a")), std::nullopt);  // a section id is no row

    using Kind = PaletteListScroll::Kind;
    // The first row of the first section scrolls to the top.
    EXPECT_EQ(scrollFor(items, 1), (PaletteListScroll{Kind::top, 1, std::nullopt}));
    EXPECT_EQ(scrollFor(items, 2), (PaletteListScroll{Kind::row, 2, std::nullopt}));
    // Row "3" opens section "b", so its scroll carries that header's offset 3.
    EXPECT_EQ(scrollFor(items, 4), (PaletteListScroll{Kind::row, 4, 3}));
    // Row "2" of untitled "c" opens its section but has no header to carry.
    EXPECT_EQ(scrollFor(items, 5), (PaletteListScroll{Kind::row, 5, std::nullopt}));
    // An offset past the end gives the default scroll.
    EXPECT_EQ(scrollFor(items, 6), PaletteListScroll{});
}

TEST(PaletteRowLookTest, DimmingTintsAndColoursFollowTheRowsReasons) {
    namespace Look = PaletteRowLook;
    using Style = Look::Style;
    const RGBA trackRed{0.9, 0.2, 0.1, 1};
    struct Case {
        const char* name;
        PaletteRow row;
        Style style;
        Look::Tint tint;
        AppColor title;
        AppColor emphasis;
        AppColor reason;
    };
    // Disabled beats unavailable, and the track colour shows only for normal rows. A warning icon
    // keeps its orange tint even when disabled.
    const std::vector<Case> cases = {
        {"plain", PaletteRow{}, Style::normal, {AppColor::secondaryLabel, std::nullopt}, AppColor::label,
         AppColor::accentText, AppColor::secondaryLabel},
        {"track colour while normal", PaletteRow{.color = trackRed}, Style::normal,
         {AppColor::secondaryLabel, trackRed}, AppColor::label, AppColor::accentText, AppColor::secondaryLabel},
        {"unavailable hides the track colour", PaletteRow{.color = trackRed, .unavailableReason = "Not now"},
         Style::unavailable, {AppColor::tertiaryLabel, std::nullopt}, AppColor::secondaryLabel, AppColor::accentText,
         AppColor::secondaryLabel},
        {"disabled wins over unavailable",
         PaletteRow{.color = trackRed, .unavailableReason = "Not now", .disabledReason = "No track"},
         Style::disabled, {AppColor::quaternaryLabel, std::nullopt}, AppColor::tertiaryLabel,
         AppColor::tertiaryLabel, AppColor::orange},
        {"a warning icon stays orange even disabled",
         PaletteRow{.icon = PaletteRow::Icon::warning, .disabledReason = "Offline"}, Style::disabled,
         {AppColor::orange, std::nullopt}, AppColor::tertiaryLabel, AppColor::tertiaryLabel, AppColor::orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Style style = Look::style(c.row);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(Look::iconTint(c.row, style), c.tint);
        EXPECT_EQ(Look::titleColor(style), c.title);
        EXPECT_EQ(Look::emphasisColor(style), c.emphasis);
        EXPECT_EQ(Look::reasonColor(c.row), c.reason);
    }
    // When both reasons are set, the disabled reason is the one returned.
    const PaletteRow both{.unavailableReason = "Not now", .disabledReason = "No track"};
    EXPECT_EQ(Look::reason(both), std::optional<std::string>("No track"));
}

TEST(PaletteRowLookTest, TitleRunsEmphasiseTheHighlightsCutToTheTitle) {
    using Runs = std::vector<PaletteRowLook::TitleRun>;
    struct Case {
        const char* name;
        std::vector<UTF16Range> highlights;
        std::size_t length;
        Runs expected;
    };
    // Highlights are cut to the title length and sorted. Overlaps merge, so {0,2} and {1,3} become
    // {0,3}. Empty or inverted ranges are dropped, and the gaps fill the rest as plain runs.
    const std::vector<Case> cases = {
        {"none", {}, 8, {{{0, 8}, false}}},
        {"inside", {{0, 2}, {4, 6}}, 8, {{{0, 2}, true}, {{2, 4}, false}, {{4, 6}, true}, {{6, 8}, false}}},
        {"reaching past the end is cut", {{5, 40}}, 8, {{{0, 5}, false}, {{5, 8}, true}}},
        {"starting past the end adds nothing", {{8, 9}, {12, 20}}, 8, {{{0, 8}, false}}},
        {"empty and inverted add nothing", {{3, 3}, {5, 2}}, 8, {{{0, 8}, false}}},
        {"any order, overlapping", {{6, 7}, {0, 2}, {1, 3}}, 8,
         {{{0, 3}, true}, {{3, 6}, false}, {{6, 7}, true}, {{7, 8}, false}}},
        {"empty title", {{0, 2}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaletteRowLook::titleRuns(c.highlights, c.length), c.expected);
    }
}

TEST(PaletteRowLookTest, SpokenLabelListsWhatIsPresentInOrder) {
    const PaletteRow row{.title = "Quantize",
                         .subtitle = "Edit",
                         .detail = "MIDI",
                         .isFavorite = true,
                         .isLearned = true,
                         .unavailableReason = "Select notes first"};
    // The order is title, unavailable reason, subtitle, detail, shortcut, "Favorite", then the
    // learned phrase.
    EXPECT_EQ(PaletteRowLook::spokenLabel(row, std::string("Q")),
              "Quantize, Select notes first, Edit, MIDI, Q, Favorite, Suggested from your usage");
    // Absent fields and no shortcut leave only the title.
    EXPECT_EQ(PaletteRowLook::spokenLabel(PaletteRow{.title = "Undo"}, std::nullopt), "Undo");
}

}  // namespace
}  // namespace vexmoor
