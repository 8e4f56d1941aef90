/*
 * Checks the palette's layout functions with a fake text measurer: the vertical stack of bars and
 * list and its total height, the frames in the content, a list row, a section header, the context
 * bar and the footer. It also covers flattening sections into keyed list items and the minimal
 * diff between two key lists. FakeMeasuring makes each code point 7 points wide and gives each
 * font a fixed line height, so each expected rectangle can be worked out by hand. The diff tests
 * apply each script back onto the old keys to prove it yields the new ones.
 */
#include "Vexmoor/Palette/PaletteBarLayout.hpp"
#include "Vexmoor/Palette/PaletteLayout.hpp"
#include "Vexmoor/Palette/PaletteListItem.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace PaletteLayout;

// 7 points per character (code point), one fixed line height per font; the
// search field's is fractional so that rounding up shows.
class FakeMeasuring : public TextMeasuring {
public:
    TextSize measure(std::string_view text, PaletteFont font) const override {
        double characters = 0;
        // Counts UTF-8 lead bytes and skips continuation bytes (10xxxxxx), so a symbol such as ⌘
        // counts once.
        for (const char c : text) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        }
        // at throws for a font missing from heights, so each font a layout asks for must be
        // listed.
        return {characters * 7, heights.at(font)};
    }

    std::map<PaletteFont, double> heights{
        {PaletteFont::searchField, 24.3}, {PaletteFont::modeBanner, 14}, {PaletteFont::rowTitle, 17},
        {PaletteFont::rowSubtitle, 14},   {PaletteFont::rowReason, 14},  {PaletteFont::rowDetail, 15},
        {PaletteFont::rowShortcut, 15},   {PaletteFont::header, 14},     {PaletteFont::chip, 13},
        {PaletteFont::trackName, 14},     {PaletteFont::footerKeys, 14}, {PaletteFont::footerLabel, 14},
        {PaletteFont::progress, 15},
    };
};

PaletteRow makeRow(std::string id) {
    PaletteRow row;
    row.id = id;
    row.title = "Row " + id;
    return row;
}

PaletteSection makeSection(std::string id, std::optional<std::string> title, int rows) {
    PaletteSection section{std::move(id), std::move(title), {}};
    for (int i = 0; i < rows; ++i) section.rows.push_back(makeRow(section.id + std::to_string(i)));
    return section;
}

// Stack fields run from the top: context bar, search field, mode banner, list, progress and
// footer. The cases agree with 40 points per row, 24 per header and 8 more for a shown list, e.g.
// a titled section of 3 rows gives 8 + 24 + 3 × 40 = 152.
TEST(PaletteLayoutTest, StackAndHeightFollowSectionsModeAndProgress) {
    struct Case {
        const char* name;
        PaletteMode mode;
        std::vector<PaletteSection> sections;
        std::optional<std::string> progress;
        int maxRows;
        Stack expected;
        double height;
    };
    // contentHeight adds one point for each separator shown: 30 + 46 + 30 + 2 = 108 without a
    // list, 30 + 46 + 152 + 30 + 3 = 261 with one. Past maxRows 6, two headers and six rows give 8
    // + 48 + 240 = 296.
    const std::vector<Case> cases = {
        {"empty search", PaletteMode::search(), {}, {}, 8, {30, 46, 0, 0, 0, 30}, 108},
        {"one titled section",
         PaletteMode::search(),
         {makeSection("a", "Results", 3)},
         {},
         8,
         {30, 46, 0, 152, 0, 30},
         261},
        // The second header and the sixth row count, the rest scrolls.
        {"two sections past maxRows",
         PaletteMode::search(),
         {makeSection("a", "A", 5), makeSection("b", "B", 5)},
         {},
         6,
         {30, 46, 0, 296, 0, 30},
         405},
        {"maxRows 0 counts as 1",
         PaletteMode::search(),
         {makeSection("a", "A", 4)},
         {},
         0,
         {30, 46, 0, 72, 0, 30},
         181},
        // A header right after the last counted row is not counted.
        {"header after the limit",
         PaletteMode::search(),
         {makeSection("a", "A", 2), makeSection("b", "B", 2)},
         {},
         2,
         {30, 46, 0, 112, 0, 30},
         221},
        {"empty title gives no header",
         PaletteMode::search(),
         {makeSection("a", "", 2)},
         {},
         8,
         {30, 46, 0, 88, 0, 30},
         197},
        {"section without rows shows nothing",
         PaletteMode::search(),
         {makeSection("a", "A", 0)},
         {},
         8,
         {30, 46, 0, 0, 0, 30},
         108},
        {"slot picker banner and progress",
         PaletteMode::slotPicker("Reverb"),
         {makeSection("s", {}, 2)},
         "Running 1 of 3",
         8,
         {30, 46, 24, 88, 24, 30},
         245},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteViewState state;
        state.mode = c.mode;
        state.sections = c.sections;
        state.progress = c.progress;
        const Stack s = stack(state, c.maxRows);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(contentHeight(s), c.height);
    }
}

// The banner text is empty in search mode and otherwise the mode's own title, except for
// slotManager, which has a fixed one.
TEST(PaletteLayoutTest, ModeBannerTexts) {
    EXPECT_EQ(modeText(PaletteMode::search()), "");
    EXPECT_EQ(modeText(PaletteMode::slotPicker("Insert Reverb")), "Insert Reverb");
    EXPECT_EQ(modeText(PaletteMode::actions("Reverb")), "Reverb");
    EXPECT_EQ(modeText(PaletteMode::naming("Name the chain")), "Name the chain");
    EXPECT_EQ(modeText(PaletteMode::slotManager()), "Insert slots of the selected track");
}

TEST(PaletteLayoutTest, ContentFramesStackTheSectionsWithSeparators) {
    FakeMeasuring measuring;
    const Stack full{30, 46, 24, 88, 24, 30};
    // A 680 by 245 view: context bar 0 to 30, separator, search 31 to 77, banner 77 to 101, list
    // separator, list 102 to 190, progress 190 to 214, footer separator, footer 215 to 245.
    const ContentFrames f = contentFrames(full, 680, 245, "Reverb", measuring);
    EXPECT_EQ(f.contextBar, (Rect{0, 0, 680, 30}));
    EXPECT_EQ(f.contextSeparator, (Rect{0, 30, 680, 1}));
    // The 20-point icon is centred in the search area from 31 to 77: 54 − 10 = 44.
    EXPECT_EQ(f.searchIcon, (Rect{14, 44, 20, 20}));
    // Field height 24.3 rounds up to 25; (46 - 25) / 2 = 10.5 rounds to 11.
    EXPECT_EQ(f.field, (Rect{42, 42, 624, 25}));
    // Two points above the banner's centre.
    EXPECT_EQ(f.modeLabel, (Rect{14, 80, 652, 14}));
    EXPECT_EQ(f.listSeparator, (Rect{0, 101, 680, 1}));
    EXPECT_EQ(f.list, (Rect{0, 102, 680, 88}));
    EXPECT_EQ(f.progress, (Rect{0, 190, 680, 24}));
    EXPECT_EQ(f.footerSeparator, (Rect{0, 214, 680, 1}));
    EXPECT_EQ(f.footer, (Rect{0, 215, 680, 30}));
    EXPECT_EQ(f.footer.maxY(), contentHeight(full));
    // The 5-point resize handles cover the full height at both edges.
    EXPECT_EQ(f.leftHandle, (Rect{0, 0, 5, 245}));
    EXPECT_EQ(f.rightHandle, (Rect{675, 0, 5, 245}));

    // Hidden sections take no room and a narrow view gives no negative widths.
    const ContentFrames bare = contentFrames(Stack{}, 20, 108, "", measuring);
    EXPECT_FALSE(bare.modeLabel);
    EXPECT_FALSE(bare.listSeparator);
    EXPECT_FALSE(bare.list);
    EXPECT_FALSE(bare.progress);
    EXPECT_EQ(bare.field.width, 0);
    EXPECT_EQ(bare.footerSeparator, (Rect{0, 77, 20, 1}));
    EXPECT_EQ(bare.footer.maxY(), 108);
}

// resizedWidth takes the edge, the start width and the pointer's start and current x; dragging the
// left edge left or the right edge right widens, and 560 is the floor here, e.g. 680 − 200 = 480
// becomes 560.
TEST(PaletteLayoutTest, ResizeHandlesProposeWidthsNeverBelowTheMinimum) {
    struct Case {
        Edge edge;
        double delta;
        double expected;
    };
    for (const auto& c : std::vector<Case>{
             {Edge::left, -100, 780}, {Edge::left, 200, 560}, {Edge::right, 50, 730}, {Edge::right, -300, 560}}) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(resizedWidth(c.edge, 680, 1000, 1000 + c.delta), c.expected);
    }
}

TEST(PaletteLayoutTest, RowFramesPlaceMarksLabelsAndTwoLines) {
    FakeMeasuring measuring;
    PaletteRow row = makeRow("1");
    row.title = "Reverb";
    row.subtitle = "Effect";
    row.unavailableReason = "Offline";
    row.detail = "Stereo";
    row.shortcut = "⌘R";
    row.isFavorite = true;
    row.isLearned = true;

    // A 600 by 40 row with the shortcut shown, laid out from the right: star at 600 − 14 − 12 =
    // 574, learned mark 6 before it at 556, shortcut 14 wide at 556 − 6 − 14 = 536, detail 42 wide
    // at 536 − 10 − 42 = 484.
    const RowFrames f = rowFrames(row, true, 600, 40, measuring);
    EXPECT_EQ(f.icon, (Rect{14, 11, 18, 18}));
    EXPECT_EQ(f.star, (Rect{574, 14, 12, 12}));
    EXPECT_EQ(f.learned, (Rect{556, 14, 12, 12}));
    // 12.5 rounds away from zero.
    EXPECT_EQ(f.shortcut, (Rect{536, 13, 14, 15}));
    EXPECT_EQ(f.detail, (Rect{484, 13, 42, 15}));
    EXPECT_EQ(f.title, (Rect{42, 5, 428, 17}));
    EXPECT_EQ(f.reason, (Rect{42, 22, 49, 14}));
    // The subtitle follows the 49-wide reason after 8 points, 42 + 49 + 8 = 99, up to the column's
    // end at 470.
    EXPECT_EQ(f.subtitle, (Rect{99, 22, 371, 14}));

    // Without the shortcut shown, the detail takes its place at the cursor.
    const RowFrames noShortcut = rowFrames(row, false, 600, 40, measuring);
    EXPECT_FALSE(noShortcut.shortcut);
    // The detail now sits 6 before the learned mark: 556 − 6 − 42 = 508.
    EXPECT_EQ(noShortcut.detail, (Rect{508, 13, 42, 15}));
}

TEST(PaletteLayoutTest, RowFramesCapLongTextsAndCentreASingleLine) {
    FakeMeasuring measuring;
    PaletteRow row = makeRow("1");
    row.shortcut = std::string(30, 'K');  // 210 wide, capped at 25 % of 400
    row.detail = std::string(40, 'd');    // 280 wide, capped at 38 % of 400
    const RowFrames f = rowFrames(row, true, 400, 40, measuring);
    // The 100-wide shortcut ends 14 from the edge at 286; the 152-wide detail ends 10 before it at
    // 124.
    EXPECT_EQ(f.shortcut, (Rect{286, 13, 100, 15}));
    EXPECT_EQ(f.detail, (Rect{124, 13, 152, 15}));
    // Title alone, centred: (40 - 17) / 2 = 11.5 rounds to 12; width 114 - 46.
    EXPECT_EQ(f.title, (Rect{42, 12, 68, 17}));
    EXPECT_FALSE(f.subtitle);
    EXPECT_FALSE(f.reason);
    EXPECT_FALSE(f.star);
    EXPECT_FALSE(f.learned);

    // The disabled reason wins over the unavailable one; alone on its line it
    // may take the whole text column, and the column never goes negative.
    PaletteRow reasons = makeRow("2");
    reasons.unavailableReason = "x";
    reasons.disabledReason = std::string(100, 'r');
    const RowFrames r = rowFrames(reasons, true, 300, 40, measuring);
    // The 700-wide disabled reason is cut to the 240 points of the column from x 42.
    EXPECT_EQ(r.reason, (Rect{42, 22, 240, 14}));
    EXPECT_EQ(rowFrames(reasons, true, 30, 40, measuring).title.width, 0);
}

TEST(PaletteLayoutTest, HeaderTitleSitsThreePointsAboveTheBottom) {
    FakeMeasuring measuring;
    // x 14 and width 600 − 28; y = 24 − 3 − 14 = 7. A 10-wide header clamps the width to 0.
    EXPECT_EQ(headerTitleFrame("Results", 600, 24, measuring), (Rect{14, 7, 572, 14}));
    EXPECT_EQ(headerTitleFrame("Results", 10, 24, measuring).width, 0);
}

// Keys are a kind letter, h for a header and r for a row, joined by \x1f to the section id and,
// for rows, the row id; b has no title and d an empty one, so neither gets a header, and c has no
// rows, so it adds nothing.
TEST(PaletteListItemTest, FlatteningSkipsEmptySectionsAndUntitledHeaders) {
    const auto items = PaletteListItem::items(
        {makeSection("a", "A", 1), makeSection("b", {}, 1), makeSection("c", "C", 0), makeSection("d", "", 1)});
    const std::vector<std::string> expected = {
        "h\x1f"
        "a",
        "r\x1f"
        "a\x1f"
        "a0",
        "r\x1f"
        "b\x1f"
        "b0",
        "r\x1f"
        "d\x1f"
        "d0"};
    EXPECT_EQ(keys(items), expected);
    EXPECT_EQ(items[0].header().title, "A");
    EXPECT_EQ(items[1].row().row.id, "a0");
}

// Applies the edit script to the old keys and checks it yields the new ones.
std::vector<std::string> applied(const std::vector<std::string>& oldKeys, const std::vector<std::string>& newKeys,
                                 const KeyedDiff& diff) {
    // Removals are ascending indices into the old list, dropped in one pass; insertions are
    // ascending indices into the new list, filled in order so each lands where it ends up.
    std::vector<std::string> result;
    for (std::size_t i = 0, r = 0; i < oldKeys.size(); ++i) {
        if (r < diff.removals.size() && diff.removals[r] == i) {
            ++r;
            continue;
        }
        result.push_back(oldKeys[i]);
    }
    for (const std::size_t index : diff.insertions) {
        if (index > result.size()) return {"insertion past the end"};
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(index), newKeys[index]);
    }
    return result;
}

// A minimal script has before + after − 2 × (longest common subsequence) edits, e.g. a, b, c, d to
// x, b, y, d keeps b and d: 4 + 4 − 4 = 4.
TEST(KeyedDiffTest, MinimalEditScripts) {
    using Keys = std::vector<std::string>;
    struct Case {
        Keys before;
        Keys after;
        std::size_t edits;  // removals + insertions of a minimal script
    };
    const std::vector<Case> cases = {
        {{}, {}, 0},
        {{}, {"a", "b"}, 2},
        {{"a", "b"}, {}, 2},
        {{"a", "b", "c"}, {"a", "b", "c"}, 0},
        {{"a", "b", "c"}, {"a", "c"}, 1},
        {{"a", "c"}, {"a", "b", "c"}, 1},
        {{"a", "b", "c"}, {"c", "a", "b"}, 2},
        {{"a", "b", "c", "d"}, {"x", "b", "y", "d"}, 4},
        {{"a", "b", "c", "a", "b", "b", "a"}, {"c", "b", "a", "b", "a", "c"}, 5},
        {{"a", "b"}, {"c", "d"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " -> " + ::testing::PrintToString(c.after));
        const KeyedDiff diff = keyedDiff(c.before, c.after);
        EXPECT_EQ(diff.removals.size() + diff.insertions.size(), c.edits);
        EXPECT_TRUE(std::is_sorted(diff.removals.begin(), diff.removals.end()));
        EXPECT_TRUE(std::is_sorted(diff.insertions.begin(), diff.insertions.end()));
        EXPECT_EQ(applied(c.before, c.after, diff), c.after);
    }
    // Removing b is index 1 in the old list; inserting b is index 1 in the new one.
    EXPECT_EQ(keyedDiff({"a", "b", "c"}, {"a", "c"}), (KeyedDiff{{1}, {}}));
    EXPECT_EQ(keyedDiff({"a", "c"}, {"a", "b", "c"}), (KeyedDiff{{}, {1}}));
}

TEST(KeyedDiffTest, RowsKeepTheirPlaceAcrossContentChangesButNotAcrossSections) {
    PaletteSection results = makeSection("results", "Results", 3);
    const auto before = PaletteListItem::items({results});

    // New highlights and marks while typing: same keys, nothing to remove.
    PaletteSection typed = results;
    typed.rows[1].highlights = {{0, 2}};
    typed.rows[2].isFavorite = true;
    EXPECT_EQ(keyedDiff(keys(before), keys(PaletteListItem::items({typed}))), KeyedDiff{});

    // The same row id in another section is another table row.
    PaletteSection rest = results;
    rest.rows.pop_back();
    PaletteSection recent{"recent", "Recent", {results.rows[2]}};
    const auto after = PaletteListItem::items({rest, recent});
    // Old items are the header and three rows at 0 to 3; the new list has two rows, then a Recent
    // header and its row, so old 3 is removed and new 3 and 4 are inserted.
    const KeyedDiff moved = keyedDiff(keys(before), keys(after));
    EXPECT_EQ(moved.removals, std::vector<std::size_t>{3});
    EXPECT_EQ(moved.insertions, (std::vector<std::size_t>{3, 4}));
}

TEST(ContextBarLayoutTest, RightGroupFromTheEdgeLeftGroupAfterTheTrack) {
    FakeMeasuring measuring;
    ContextBar bar;
    bar.trackName = "Bass";
    bar.trackColor = RGBA{1, 0, 0, 1};
    bar.trackUncertain = true;
    bar.selection = "2 events";  // 56 + 14
    bar.window = "Key Editor";   // 70 + 14
    bar.isCubaseRecording = true;
    bar.isRecordingMacro = true;
    bar.warning = "Offline";  // 49 + 15 + 14

    using namespace PaletteBarLayout;
    // 600 by 30: right chips run back from 600 − 14 with 6-point gaps, warning 78 at 508, macro 92
    // at 410, recording 50 at 354; the left group starts at 14 with the 9-point dot, label at 29,
    // question mark at 63, selection at 90, window at 166.
    const ContextBarFrames f = contextBarFrames(bar, 600, 30, measuring);
    EXPECT_EQ(f.warning, (Rect{508, 6, 78, 18}));
    EXPECT_EQ(f.macroRecording, (Rect{410, 6, 92, 18}));
    EXPECT_EQ(f.recording, (Rect{354, 6, 50, 18}));
    EXPECT_EQ(f.dot, (Rect{14, 11, 9, 9}));
    EXPECT_EQ(f.trackLabel, (Rect{29, 8, 28, 14}));
    EXPECT_EQ(f.uncertain, (Rect{63, 6, 21, 18}));
    EXPECT_EQ(f.selection, (Rect{90, 6, 70, 18}));
    EXPECT_EQ(f.window, (Rect{166, 6, 84, 18}));

    // 148 wide: the right chips shrink to nothing at x 134 and below, each
    // still taking its gap.
    const ContextBarFrames narrow = contextBarFrames(bar, 148, 30, measuring);
    // At 148 the right group starts at 148 − 14 = 134, and each 6-point gap still moves the next
    // chip left, to 128 and 122.
    EXPECT_EQ(narrow.warning, (Rect{134, 6, 0, 18}));
    EXPECT_EQ(narrow.macroRecording, (Rect{128, 6, 0, 18}));
    EXPECT_EQ(narrow.recording, (Rect{122, 6, 0, 18}));

    EXPECT_EQ(contextBarFrames(ContextBar{}, 600, 30, measuring), ContextBarFrames{});
}

TEST(ContextBarLayoutTest, LeftChipsShowWholeOrNotAndTheNameTakesAtMostHalf) {
    FakeMeasuring measuring;
    using namespace PaletteBarLayout;

    ContextBar tooWide;
    tooWide.selection = std::string(40, 's');  // 294 wide
    tooWide.window = "Mixer";                  // 49 wide
    // The 308-wide selection chip does not fit in 300 and is dropped whole as an empty rect; the
    // window chip takes its place at 14. No name and no uncertainty means no dot.
    const ContextBarFrames f = contextBarFrames(tooWide, 300, 30, measuring);
    EXPECT_FALSE(f.dot);
    EXPECT_EQ(f.selection, Rect{});
    EXPECT_EQ(f.window, (Rect{14, 6, 49, 18}));

    ContextBar longName;
    longName.trackName = std::string(100, 'n');
    longName.selection = "2 events";
    const ContextBarFrames g = contextBarFrames(longName, 600, 30, measuring);
    EXPECT_EQ(g.dot, (Rect{14, 11, 9, 9}));  // a name without a colour keeps its dot
    // The name is capped at half of the 600 − 14 − 29 = 557 points after its start, 278.5, and the
    // selection follows 6 later at 313.5.
    EXPECT_EQ(g.trackLabel, (Rect{29, 8, 278.5, 14}));
    EXPECT_EQ(g.selection, (Rect{313.5, 6, 70, 18}));

    // An uncertain track without a name: the dot, then the question mark.
    ContextBar uncertain;
    uncertain.trackUncertain = true;
    const ContextBarFrames u = contextBarFrames(uncertain, 600, 30, measuring);
    EXPECT_EQ(u.dot, (Rect{14, 11, 9, 9}));
    EXPECT_FALSE(u.trackLabel);
    EXPECT_EQ(u.uncertain, (Rect{29, 6, 21, 18}));
}

TEST(FooterLayoutTest, HintsPinAndProgressLine) {
    FakeMeasuring measuring;
    using namespace PaletteBarLayout;
    // Hints sit 16 points apart from x 14; one that does not fit is dropped while later ones are
    // still tried, so esc follows at 62 + 67 + 16 = 145.
    const std::vector<FooterHint> hints = {
        {"↩", "Run"},                  // 7 + 4 + 21 = 32
        {"⌘K", "Actions"},             // 14 + 4 + 49 = 67
        {"⌘D", std::string(60, 'l')},  // 14 + 4 + 420: never fits
        {"esc", "Close"},              // 21 + 4 + 35 = 60
    };
    using Frames = std::vector<std::optional<Rect>>;
    const FooterFrames open = footerFrames(hints, false, 400, 30, measuring);
    EXPECT_FALSE(open.pin);
    // A later, shorter hint still follows a dropped one.
    EXPECT_EQ(open.hints, (Frames{Rect{14, 0, 32, 30}, Rect{62, 0, 67, 30}, std::nullopt, Rect{145, 0, 60, 30}}));

    // Pinned: the pin at the right and 24 points less room for hints.
    const FooterFrames pinned = footerFrames(hints, true, 230, 30, measuring);
    // The 14-point pin ends 14 from the edge at 202, and the 24 points it costs leave no room for
    // the 60-wide esc hint at 145.
    EXPECT_EQ(pinned.pin, (Rect{202, 8, 14, 14}));
    EXPECT_EQ(pinned.hints, (Frames{Rect{14, 0, 32, 30}, Rect{62, 0, 67, 30}, std::nullopt, std::nullopt}));

    // A first hint longer than the footer is shortened to the free width;
    // then nothing else fits.
    const std::vector<FooterHint> longFirst = {{"esc", std::string(30, 'c')}, {"↩", "Run"}};
    // At 100 the first hint is cut to 100 − 28 = 72; at 28 no width is left, so it is hidden.
    EXPECT_EQ(footerFrames(longFirst, false, 100, 30, measuring).hints, (Frames{Rect{14, 0, 72, 30}, std::nullopt}));
    // No room at all hides even the first.
    EXPECT_EQ(footerFrames(longFirst, false, 28, 30, measuring).hints, (Frames{std::nullopt, std::nullopt}));

    // Keys 14 wide at 0, label 4 later at 18 cut to the remaining 40 − 18 = 22; both centred at 8
    // = (30 − 14) / 2.
    EXPECT_EQ(hintFrames({"⌘K", "Actions"}, 40, 30, measuring), (HintFrames{Rect{0, 8, 14, 14}, Rect{18, 8, 22, 14}}));
    // A 14-point indicator at x 14, then the label from 14 + 14 + 6 = 34 to 14 before the edge,
    // 252 wide; the 15-high label centres at 4.5, rounded to 5.
    EXPECT_EQ(progressFrames("Running", 300, 24, measuring),
              (ProgressFrames{Rect{14, 5, 14, 14}, Rect{34, 5, 252, 15}}));
}

}  // namespace
}  // namespace vexmoor
