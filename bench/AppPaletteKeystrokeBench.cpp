// One keystroke in the palette window, as the app handles it: a key press
// delivered to the search field, the field's edit through the bridge into
// the real session (parse, rank, sections, rows), the view state back
// through the bridge to the panel controller, the list model applied as a
// keyed diff, the context bar and footer laid out and the panel's frame set
// to the new height. The "painted" cases also run what Qt deferred (the
// list's scroll) and repaint the whole window into its backing store once,
// which is what the screen shows after that key. Qt runs on the offscreen
// platform, with DejaVu Sans as in the app's tests.
//
// Over the 10,000-item synthetic catalog and the real Cubase 14 catalog
// (skipped when the Cubase files are absent), each with a learning model of
// 20,000 events. "per_key" is the time of one keystroke, "window_us" the
// part of it the panel controller spends applying the view state (list
// model, bars, frame); each query is typed into a freshly opened palette,
// the opening not timed.

#include "Vexmoor/App/PaletteBridge.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"
#include "Vexmoor/Support/Screens.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "BenchSupport.hpp"
#include "PaletteWindowBench.hpp"
#include "RealCatalog.hpp"
#include "SyntheticContent.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexmoor;

// The panel controller behind a stopwatch: the window's share of a key.
class KeystrokeTimedPanel final : public PalettePresenting {
public:
    explicit KeystrokeTimedPanel(std::shared_ptr<PalettePanelController> panel) : panel_(std::move(panel)) {}
    bool isVisible() const override { return panel_->isVisible(); }
    void present(const PaletteViewState& state, const std::optional<ScreenRect>& anchor) override {
        panel_->present(state, anchor);
    }
    void update(const PaletteViewState& state) override {
        const auto start = std::chrono::steady_clock::now();
        panel_->update(state);
        updating += std::chrono::steady_clock::now() - start;
    }
    void dismiss() override { panel_->dismiss(); }
    void perform(const PaletteEffect& effect) override { panel_->perform(effect); }
    void show(const Toast& toast) override { panel_->show(toast); }
    void dismissToast(std::string_view id) override { panel_->dismissToast(id); }

    std::chrono::steady_clock::duration updating{};

private:
    std::shared_ptr<PalettePanelController> panel_;
};

// The app's palette over an engine holding one catalog, with Cubase in
// front on a settled audio track whose 16 insert slots are known.
struct KeystrokeScene {
    ManualExecutor executor;
    SystemClock clock;
    FixedScreens screens;
    Settings settings;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<PalettePanelController> panel;
    std::shared_ptr<KeystrokeTimedPanel> timedPanel;
    std::shared_ptr<PaletteBridge> bridge;
    std::shared_ptr<PaletteSession> session;
    Date now;

    KeystrokeScene(const Catalog& catalog, const std::vector<UserMacro>& macros) {
        screens.list = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1055}}};
        now = bench::preparePaletteEngine(*engine, catalog, macros);
        engine->setSettings(settings);

        panel = std::make_shared<PalettePanelController>(
            std::weak_ptr<PaletteControlling>(), [this] { return settings; }, nullptr, nullptr, screens, nullptr);
        timedPanel = std::make_shared<KeystrokeTimedPanel>(panel);
        bridge = std::make_shared<PaletteBridge>(std::make_shared<bench::BenchBridgeEngine>(), timedPanel, clock);
        panel->setController(bridge);
        session = PaletteSession::make(engine, bridge, [this] { return now; }, executor);
        bridge->setSession(session);
    }
    ~KeystrokeScene() { session->stop(); }
};

// Made on first use and let go before the application object, which their
// windows need.
std::unique_ptr<KeystrokeScene> keystrokeSynthetic;
std::unique_ptr<KeystrokeScene> keystrokeReal;
bool keystrokeRealTried = false;

KeystrokeScene* syntheticScene() {
    if (!keystrokeSynthetic)
        keystrokeSynthetic =
            std::make_unique<KeystrokeScene>(bench::syntheticContent().catalog, bench::syntheticContent().macros);
    return keystrokeSynthetic.get();
}

KeystrokeScene* realScene() {
    if (!keystrokeRealTried) {
        keystrokeRealTried = true;
        if (auto catalog = bench::realCubase14Catalog())
            keystrokeReal = std::make_unique<KeystrokeScene>(*catalog, std::vector<UserMacro>{});
    }
    return keystrokeReal.get();
}

// A key press and release with the character, as the window system hands
// them to the focused field.
void pressCharacter(QLineEdit& field, QChar character) {
    const int key = character == ' ' ? Qt::Key_Space : static_cast<int>(character.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&field, &release);
}

void typeIntoPalette(benchmark::State& state, KeystrokeScene* (*which)(), const std::string& query, bool painted) {
    KeystrokeScene* scene = which();
    if (!scene) {
        state.SkipWithError("the real Cubase files are absent");
        return;
    }
    QLineEdit& field = scene->panel->contentView().field();
    const QString typed = QString::fromStdString(query);
    std::size_t rows = 0;
    scene->timedPanel->updating = {};
    for (auto _ : state) {
        state.PauseTiming();
        scene->bridge->handle(PaletteRequest::open(""));
        // The window is shown and exposed, as it is before the first key.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const QChar character : typed) {
            pressCharacter(field, character);
            if (painted) {
                QCoreApplication::sendPostedEvents();
                scene->panel->panel().repaint();
            }
        }
        state.PauseTiming();
        rows += scene->session->state().rows().size();
        if (scene->session->state().query != query) {
            state.SkipWithError("the keys did not reach the session");
            break;
        }
        scene->bridge->handle(PaletteRequest::close());
        scene->executor.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    const auto keys = static_cast<double>(typed.size());
    state.counters["per_key"] =
        benchmark::Counter(keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const double updateSeconds = std::chrono::duration<double>(scene->timedPanel->updating).count();
    state.counters["window_us"] =
        updateSeconds * 1e6 / (keys * static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)));
    state.counters["rows"] =
        static_cast<double>(rows) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["items"] = static_cast<double>(scene->engine->searchIndex().count());
}

#define PALETTE_KEYSTROKE_CASES(catalog, scene)                                                                      \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / quantize, scene, "quantize", false)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / add_audio_track, scene, "add audio track", false)                   \
        ->Unit(benchmark::kMillisecond);                                                                             \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / rev, scene, "rev", false)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / p3_reverb, scene, "/p3 reverb", false)                              \
        ->Unit(benchmark::kMillisecond);                                                                             \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / quantize / painted, scene, "quantize", true)                        \
        ->Unit(benchmark::kMillisecond);                                                                             \
    BENCHMARK_CAPTURE(typeIntoPalette, catalog / add_audio_track / painted, scene, "add audio track", true)          \
        ->Unit(benchmark::kMillisecond)

PALETTE_KEYSTROKE_CASES(synthetic, syntheticScene);
PALETTE_KEYSTROKE_CASES(real, realScene);

}  // namespace

int main(int argc, char** argv) {
    return vexmoor::bench::runPaletteWindowBenchmarks(argc, argv, [] {
        keystrokeSynthetic.reset();
        keystrokeReal.reset();
    });
}
