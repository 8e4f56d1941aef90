// Draws the palette's review images, light on the left and dark on the
// right: the empty palette, a search with every kind of row, the slot
// picker with progress and a pinned footer, the actions panel, naming and
// the slot manager as the palette logic leads there, and context bars down
// to a narrow one. They land in the build's screenshots/ folder.
#include "Vexmoor/Palette/widgets/ContextBarView.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Support/OneShotScheduler.hpp"
#include "Vexmoor/Support/ScreenSpace.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"
#include "Vexmoor/Toasts/widgets/ToastWidgets.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "kit/RecordingPresenter.hpp"
#include "support/ReviewImages.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace vexmoor {
namespace {

// What lies behind the palette: a desktop a little darker or lighter than
// the material, so the rounded corners show.
QColor paletteReviewDesktop(Appearance appearance) {
    // Each appearance gets a desktop colour that differs from the palette material, so the rounded
    // corners stand out.
    return appearance == Appearance::dark ? QColor(70, 74, 82) : QColor(196, 204, 214);
}

// Only the Window role is set; the widget's appearance is read from that colour, so this is how a
// view is switched between light and dark.
void paletteReviewAppearance(QWidget& widget, Appearance appearance) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, test::reviewWindowColor(appearance));
    widget.setPalette(palette);
}

// Showing and processing events lets layout and painting settle before the sheet is grabbed into
// the image.
void paletteReviewSave(QWidget& sheet, const std::string& name) {
    sheet.show();
    QApplication::processEvents();
    test::saveReviewImage(sheet, name);
}

// The palette in both appearances side by side, each on a desktop colour.
void paletteReviewSheet(const std::string& name, const PaletteViewState& state, const std::string& query,
                        int width = 680) {
    // The sheet owns everything below it through the layouts, so all widgets go when it leaves
    // scope.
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
        // The returned height is the height the content needs for this state; the view and its
        // desktop are sized from it.
        const double height = content->apply(state, 8, true);
        // The field text is set after the state is applied.
        content->field().setText(QString::fromStdString(query));
        // A 20-pixel margin of desktop on every side, which is why the desktop is 40 wider and 40
        // taller than the palette.
        content->setGeometry(20, 20, width, static_cast<int>(height));
        desktop->setFixedSize(width + 40, static_cast<int>(height) + 40);
        columns->addWidget(desktop);
    }
    paletteReviewSave(sheet, name);
}

// A row with just its id, icon and title; each test sets the other fields it wants to show.
PaletteRow paletteReviewRow(std::string id, PaletteRow::Icon icon, std::string title) {
    PaletteRow row;
    row.id = std::move(id);
    row.icon = icon;
    row.title = std::move(title);
    return row;
}

// The context bar shared by most sheets: a named, coloured track in the project window.
ContextBar paletteReviewBar() {
    return {.trackName = "Lead Vocal", .trackColor = RGBA{0.86, 0.33, 0.22, 1}, .window = "Project"};
}

// The usual search footer; the last hint uses the destructive style so both styles appear.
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
    // The highlight covers the first three letters, the part of the title the query "rev" matches.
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
    // This row carries both a disabled reason and an unavailable reason.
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
    // The warning section has no title, so it draws without a header above the titled result and
    // macro sections.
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
    // Slot titles begin with the slot number; the first slot is occupied and the rest use the
    // empty-slot icon.
    PaletteRow slot1 = paletteReviewRow("slot:1", Icon::slot, "1  Frequency 2");
    slot1.subtitle = "Occupied: replace";
    slots.push_back(slot1);
    slots.push_back(paletteReviewRow("slot:2", Icon::emptySlot, "2  Empty"));
    slots.push_back(paletteReviewRow("slot:3", Icon::emptySlot, "3  Empty"));
    PaletteViewState state;
    state.mode = PaletteMode::slotPicker("Insert REVerence into slot…");
    state.contextBar = paletteReviewBar();
    // Turns on the recording chip in the context bar.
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
    // Fourteen rows, more than the palette shows at once.
    for (int i = 1; i <= 14; ++i) {
        PaletteRow row = paletteReviewRow("c:" + std::to_string(i), PaletteRow::Icon::command,
                                          "Add Track " + std::to_string(i));
        row.highlights = {{0, 3}};
        // Every third row gets a shortcut from the last digit of its number: row 3 gets "⌘3", row
        // 12 gets "⌘2".
        row.shortcut = i % 3 == 0 ? std::optional<std::string>("⌘" + std::to_string(i % 10)) : std::nullopt;
        results.rows.push_back(row);
    }
    PaletteViewState state;
    state.contextBar = paletteReviewBar();
    state.sections = {results};
    // The selection is near the end of the list, so the view has to scroll to reach it.
    state.selectedRowID = "c:11";
    state.footer = paletteReviewHints();
    paletteReviewSheet("palette-scrolled.png", state, "add");
}

TEST(PaletteReviewTest, ContextBars) {
    // Each bar with the width it is drawn at, from full width down to a narrow 148.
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
    // Two columns, light then dark, each stacking every bar in the list.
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
            // Every bar gets a fixed height of 30; only the width changes between entries.
            view->setFixedSize(entry.width, 30);
            view->setBar(entry.bar);
            rows->addWidget(view, 0, Qt::AlignLeft);
        }
        columns->addWidget(panel);
    }
    paletteReviewSave(sheet, "context-bars.png");
}

// The palette logic over the in-memory engine, as the app runs it: the
// states it reaches after the keys a user presses.
struct PaletteReviewSession {
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<test::RecordingPresenter> presenter = std::make_shared<test::RecordingPresenter>();
    std::shared_ptr<PaletteSession> session;

    // The engine is marked connected, given three commands and three plug-ins, eight insert slots,
    // and a context with a track whose first slot is filled, second is bypassed and third is
    // empty.
    PaletteReviewSession() {
        EngineStatus status;
        status.connection = ConnectionState::connected;
        engine->setStatus(status);
        Catalog catalog;
        catalog.commands = {Command::make(1, {"Edit", "Undo"}, "Undo", {"Command+Z"}),
                            Command::make(2, {"Edit", "Redo"}, "Redo", {"Command+Shift+Z"}),
                            Command::make(3, {"MIDI", "Quantize"}, "Quantize", {"Q"})};
        catalog.plugins = {Plugin::make("UIDCOMP", "Compressor", "Steinberg", {"Fx", "Dynamics"}, PluginFormat::vst3),
                           Plugin::make("UIDEQ", "Frequency 2", "Steinberg", {"Fx", "EQ"}, PluginFormat::vst3),
                           Plugin::make("UIDREV", "REVerence", "Steinberg", {"Fx", "Reverb"}, PluginFormat::vst3)};
        engine->setCatalog(catalog);
        engine->setInsertSlotCount(8);
        ContextSnapshot context;
        context.settled = true;
        context.isCubaseFrontmost = true;
        context.window = WindowKind::project;
        context.track = TrackInfo{.uid = "T1", .name = "Lead Vocal", .color = RGBA{0.86, 0.33, 0.22, 1},
                                  .kind = TrackKind::audio};
        context.slots = {SlotState{.index = 1, .pluginName = "Frequency 2", .vendor = "Steinberg",
                                   .uid = std::string("UIDEQ"), .isBypassed = false, .isOn = true},
                         SlotState{.index = 2, .pluginName = "Compressor", .vendor = "Steinberg",
                                   .uid = std::string("UIDCOMP"), .isBypassed = true, .isOn = true},
                         SlotState{.index = 3}};
        engine->setContext(context);
        // The clock lambda always returns a default Date, so any time-based state is the same on
        // every run.
        session = PaletteSession::make(engine, presenter, [] { return Date{}; }, executor);
    }
    // Held engine calls are released and their replies drained before the members are destroyed,
    // so no reply reaches a dead session.
    ~PaletteReviewSession() {
        engine->releaseAll();
        executor.runUntilIdle();
    }
    void open() { handle(PaletteRequest::open("")); }
    void type(std::string text) { handle(PaletteInput::textChanged(std::move(text))); }
    void press(PaletteKey::Kind key) { handle(PaletteInput::key(PaletteKey::of(key))); }
    // Picks the row with this title, as a click would.
    void click(const std::string& title) {
        // The first row with a matching title is clicked; with no match the failure is recorded
        // and the test carries on.
        for (const PaletteRow& row : session->state().rows())
            if (row.title == title) return handle(PaletteInput::rowClicked(row.id));
        ADD_FAILURE() << "no row " << title;
    }
    template <class Input>
    void handle(const Input& input) {
        session->handle(input);
        executor.runUntilIdle();
    }
    const PaletteViewState& state() const { return session->state(); }
};

TEST(PaletteReviewTest, ActionsPanelNamingAndSlotManager) {
    PaletteReviewSession palette;
    palette.open();
    palette.type("undo");
    // With "undo" typed, the actions key opens the actions of the Undo row.
    palette.press(PaletteKey::Kind::actions);
    ASSERT_EQ(palette.state().mode, PaletteMode::actions("Undo"));
    paletteReviewSheet("palette-actions.png", palette.state(), palette.state().query);

    // The click selects the row and Enter runs it, which moves into naming an alias.
    palette.click("Add alias…");
    palette.press(PaletteKey::Kind::enter);
    ASSERT_EQ(palette.state().mode, PaletteMode::naming("New alias for Undo"));
    palette.type("back");
    paletteReviewSheet("palette-naming.png", palette.state(), palette.state().query);

    // Two escapes back out of naming and then of the actions panel; typing "/s " then switches to
    // the slot manager.
    palette.press(PaletteKey::Kind::escape);
    palette.press(PaletteKey::Kind::escape);
    palette.type("/s ");
    ASSERT_EQ(palette.state().mode, PaletteMode::slotManager());
    paletteReviewSheet("palette-slot-manager.png", palette.state(), palette.state().query);
}

// Starting and stopping do nothing, so the presenter never gets an escape callback while the
// toasts are up.
class PaletteReviewNoEscapes final : public ToastEscapeMonitoring {
public:
    void start(std::function<void()>) override {}
    void stop() override {}
};

// The toasts as the app stacks them: the palette open near the bottom of
// the screen, the stack above it, 8 points clear; a success, an error with
// its button, an error too long for one line in the widest toast, and a
// running sequence. The screen is drawn with the palette and the toasts'
// window where the placement put them.
TEST(PaletteReviewTest, ToastsStackedAboveThePalette) {
    // Drawn at the size of the primary screen; the sheet holds two screens side by side, light on
    // the left and dark on the right.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double screenHeight = screen.height();
    QImage sheet(screen.width() * 2, screen.height(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        // The dark half starts one screen width to the right.
        const int left = appearance == Appearance::light ? 0 : screen.width();
        painter.fillRect(left, 0, screen.width(), screen.height(), paletteReviewDesktop(appearance));

        // A fresh session per appearance; it is torn down at the end of each loop pass.
        PaletteReviewSession palette;
        palette.open();
        palette.type("quant");
        QWidget host;
        QPalette backdrop = host.palette();
        backdrop.setColor(QPalette::Window, paletteReviewDesktop(appearance));
        host.setPalette(backdrop);
        host.setAutoFillBackground(true);
        auto* content = new PaletteContentView(&host);
        paletteReviewAppearance(*content, appearance);
        // The palette's height comes from applying the session's state after typing "quant".
        const int height = static_cast<int>(content->apply(palette.state(), 8, true));
        content->field().setText("quant");
        // The palette is centred horizontally and sits 24 pixels above the bottom; on a 1920-wide
        // screen its left edge is at (1920 − 680) / 2 = 620.
        const QRect paletteFrame((screen.width() - 680) / 2, screen.height() - height - 24, 680, height);
        host.setGeometry(paletteFrame);
        content->setGeometry(0, 0, 680, height);
        host.show();
        QApplication::processEvents();

        ManualExecutor executor;
        auto surface = std::make_unique<ToastWindowSurface>();
        ToastWindowSurface* window = surface.get();
        ToastPresenter toasts(std::move(surface), std::make_shared<MainQueueScheduler>(executor),
                              std::make_shared<PaletteReviewNoEscapes>(), true);
        // Both frames are converted into the presenter's screen space, which needs the screen
        // height to do so.
        const ToastAnchor anchor{.paletteFrame = ScreenSpace::fromQt(paletteFrame, screenHeight),
                                 .paletteVisible = true,
                                 .visibleFrame = ScreenSpace::fromQt(screen, screenHeight)};
        toasts.show({.id = "ran", .kind = Toast::Kind::success, .text = "Quantize"}, anchor, appearance);
        toasts.show({.id = "result",
                     .kind = Toast::Kind::error,
                     .text = "Cubase runs an older script. Reload the scripts in Studio › MIDI Remote Manager.",
                     .actionTitle = "Open Settings"},
                    anchor, appearance);
        toasts.show({.id = "long",
                     .kind = Toast::Kind::error,
                     .text = "The selected track has no plug-ins in its insert slots, so there was nothing to save "
                             "as a chain. Insert the plug-ins in Cubase first, then save them again."},
                    anchor, appearance);
        toasts.show({.id = "sequence", .kind = Toast::Kind::progress, .text = "Step 2 of 4: Quantize MIDI events"},
                    anchor, appearance);
        QApplication::processEvents();
        // The four toasts have four different ids, so none replaces another.
        ASSERT_EQ(toasts.toasts().size(), 4u);
        const QRect stack = window->window().geometry();
        EXPECT_EQ(stack.width(), 520);  // the widest toast sets the width of all
        // QRect::bottom is the last row inside the rectangle, so bottom + 1 is its lower edge; 8
        // pixels below that must be the palette's top.
        EXPECT_EQ(stack.bottom() + 1 + 8, paletteFrame.top());

        // Both windows are grabbed and painted into the sheet at their own positions, shifted by
        // the half's left edge.
        painter.drawImage(QPoint(left + paletteFrame.x(), paletteFrame.y()), host.grab().toImage());
        painter.drawImage(QPoint(left + stack.x(), stack.y()), window->window().grab().toImage());
    }
    painter.end();
    test::saveReviewImage(sheet, "toasts.png");
}

}  // namespace
}  // namespace vexmoor
