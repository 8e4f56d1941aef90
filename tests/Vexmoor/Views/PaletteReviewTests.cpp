// Draws the palette's review images, light on the left and dark on the
// right: the empty palette, a search with every kind of row, the slot
// picker with progress and a pinned footer, and context bars down to a
// narrow one. They land in the build's screenshots/ folder.
#include "Vexmoor/Palette/widgets/ContextBarView.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace vexmoor {
namespace {

// What lies behind the palette: a desktop a little darker or lighter than
// the material, so the rounded corners show.
QColor paletteReviewDesktop(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(70, 74, 82) : QColor(196, 204, 214);
}

void paletteReviewAppearance(QWidget& widget, Appearance appearance) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, test::reviewWindowColor(appearance));
    widget.setPalette(palette);
}

void paletteReviewSave(QWidget& sheet, const std::string& name) {
    sheet.show();
    QApplication::processEvents();
    test::saveReviewImage(sheet, name);
}

// The palette in both appearances side by side, each on a desktop colour.
void paletteReviewSheet(const std::string& name, const PaletteViewState& state, const std::string& query,
                        int width = 680) {
    QWidget sheet;
    auto* columns = new QHBoxLayout(&sheet);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        auto* desktop = new QWidget;
        QPalette backdrop = desktop->palette();
        backdrop.setColor(QPalette::Window, paletteReviewDesktop(appearance));
        desktop->setPalette(backdrop);
        desktop->setAutoFillBackground(true);
        auto* content = new PaletteContentView(desktop);
        paletteReviewAppearance(*content, appearance);
        const double height = content->apply(state, 8, true);
        content->field().setText(QString::fromStdString(query));
        content->setGeometry(20, 20, width, static_cast<int>(height));
        desktop->setFixedSize(width + 40, static_cast<int>(height) + 40);
        columns->addWidget(desktop);
    }
    paletteReviewSave(sheet, name);
}

PaletteRow paletteReviewRow(std::string id, PaletteRow::Icon icon, std::string title) {
    PaletteRow row;
    row.id = std::move(id);
    row.icon = icon;
    row.title = std::move(title);
    return row;
}

ContextBar paletteReviewBar() {
    return {.trackName = "Lead Vocal", .trackColor = RGBA{0.86, 0.33, 0.22, 1}, .window = "Project"};
}

std::vector<FooterHint> paletteReviewHints() {
    return {{"Enter", "Run", FooterHint::Style::normal},
            {"Ctrl+Enter", "Run and keep open", FooterHint::Style::normal},
            {"Ctrl+K", "Actions", FooterHint::Style::normal},
            {"Ctrl+D", "Favorite", FooterHint::Style::normal},
            {"Ctrl+Backspace", "Remove from history", FooterHint::Style::destructive}};
}

TEST(PaletteReviewTest, EmptyPalette) {
    PaletteViewState state;
    state.contextBar = paletteReviewBar();
    state.placeholder = "Search commands, plug-ins and macros";
    state.footer = {{"Esc", "Close", FooterHint::Style::normal}, {"/", "Commands", FooterHint::Style::normal}};
    paletteReviewSheet("palette-empty.png", state, "");
}

TEST(PaletteReviewTest, SearchWithRows) {
    using Icon = PaletteRow::Icon;
    PaletteRow reverb = paletteReviewRow("p:reverb", Icon::plugin, "REVerence");
    reverb.highlights = {{0, 3}};
    reverb.subtitle = "Reverb · Steinberg";
    reverb.color = RGBA{0.86, 0.33, 0.22, 1};
    reverb.isFavorite = true;
    reverb.shortcut = "⌥R";
    PaletteRow room = paletteReviewRow("p:room", Icon::plugin, "RoomWorks SE");
    room.highlights = {{6, 7}, {0, 1}};
    room.isLearned = true;
    room.detail = "Insert 3";
    PaletteRow revert = paletteReviewRow("c:revert", Icon::command, "Revert to Saved Project Version");
    revert.highlights = {{0, 3}, {22, 40}};
    revert.unavailableReason = "No project open";
    revert.subtitle = "File";
    revert.shortcut = "⌃⌥⇧⌘F12 then ⌃⌥⇧⌘F11";
    PaletteRow reverse = paletteReviewRow("c:reverse", Icon::processPlugin, "Reverse");
    reverse.highlights = {{0, 3}};
    reverse.disabledReason = "Select an audio event first";
    reverse.unavailableReason = "Not now";
    PaletteRow macro = paletteReviewRow("m:rev", Icon::userMacro, "Prepare Reverb Send Bus");
    macro.highlights = {{8, 11}};
    macro.detail = "Macro · 4 steps, Bus 1 to Bus 8, pre-fader, stereo, group channel";
    macro.shortcut = "⌘⌥⇧R";
    macro.isFavorite = true;
    macro.isLearned = true;
    PaletteRow warning = paletteReviewRow("warning", Icon::warning, "Cubase is not responding");
    warning.subtitle = "Reload the script in Cubase's MIDI Remote";

    PaletteViewState state;
    state.contextBar = paletteReviewBar();
    state.sections = {{"warning", std::nullopt, {warning}},
                      {"results", "Results", {reverb, room, revert, reverse}},
                      {"macros", "Macros", {macro}}};
    state.selectedRowID = "p:reverb";
    state.footer = paletteReviewHints();
    paletteReviewSheet("palette-search.png", state, "rev");
}

TEST(PaletteReviewTest, SlotPickerWithProgressAndPinnedFooter) {
    using Icon = PaletteRow::Icon;
    std::vector<PaletteRow> slots;
    PaletteRow slot1 = paletteReviewRow("slot:1", Icon::slot, "1  Frequency 2");
    slot1.subtitle = "Occupied: replace";
    slots.push_back(slot1);
    slots.push_back(paletteReviewRow("slot:2", Icon::emptySlot, "2  Empty"));
    slots.push_back(paletteReviewRow("slot:3", Icon::emptySlot, "3  Empty"));
    PaletteViewState state;
    state.mode = PaletteMode::slotPicker("Insert REVerence into slot…");
    state.contextBar = paletteReviewBar();
    state.contextBar.isCubaseRecording = true;
    state.sections = {{"slots", std::nullopt, slots}};
    state.selectedRowID = "slot:2";
    state.footer = {{"1–8", "Pick slot", FooterHint::Style::normal},
                    {"Enter", "Insert", FooterHint::Style::normal},
                    {"Esc", "Back", FooterHint::Style::normal}};
    state.progress = "Step 2 of 4: Quantize MIDI events";
    state.isPinned = true;
    paletteReviewSheet("palette-slot-picker.png", state, "");
}

// More rows than the palette shows, scrolled to the selected one.
TEST(PaletteReviewTest, ScrolledList) {
    PaletteSection results{"results", "Results", {}};
    for (int i = 1; i <= 14; ++i) {
        PaletteRow row = paletteReviewRow("c:" + std::to_string(i), PaletteRow::Icon::command,
                                          "Add Track " + std::to_string(i));
        row.highlights = {{0, 3}};
        row.shortcut = i % 3 == 0 ? std::optional<std::string>("⌘" + std::to_string(i % 10)) : std::nullopt;
        results.rows.push_back(row);
    }
    PaletteViewState state;
    state.contextBar = paletteReviewBar();
    state.sections = {results};
    state.selectedRowID = "c:11";
    state.footer = paletteReviewHints();
    paletteReviewSheet("palette-scrolled.png", state, "add");
}

TEST(PaletteReviewTest, ContextBars) {
    const struct {
        int width;
        ContextBar bar;
    } bars[] = {
        {680,
         {.trackName = "Drums Bus",
          .trackColor = RGBA{0.25, 0.55, 0.95, 1},
          .selection = "4 events",
          .window = "Key Editor",
          .isCubaseRecording = true,
          .isRecordingMacro = true,
          .warning = "Script outdated"}},
        {680, {.trackUncertain = true, .selection = "1 event"}},
        {680,
         {.trackName = "A very long track name that the bar must cut at half of the free width",
          .trackColor = RGBA{0.4, 0.75, 0.3, 1},
          .selection = "Range",
          .window = "Project"}},
        {300, {.trackName = "Bass", .selection = "12 events", .window = "Project", .warning = "Offline"}},
        {148, {.trackName = "Bass", .isCubaseRecording = true, .warning = "Offline"}},
    };
    QWidget sheet;
    auto* columns = new QHBoxLayout(&sheet);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        auto* panel = new QWidget;
        paletteReviewAppearance(*panel, appearance);
        panel->setAutoFillBackground(true);
        auto* rows = new QVBoxLayout(panel);
        rows->setContentsMargins(10, 10, 10, 10);
        rows->setSpacing(8);
        for (const auto& entry : bars) {
            auto* view = new ContextBarView;
            view->setFixedSize(entry.width, 30);
            view->setBar(entry.bar);
            rows->addWidget(view, 0, Qt::AlignLeft);
        }
        columns->addWidget(panel);
    }
    paletteReviewSave(sheet, "context-bars.png");
}

}  // namespace
}  // namespace vexmoor
