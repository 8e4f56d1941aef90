#pragma once

// What the benchmarks of the palette window (AppPalette*) share: a bridge
// engine that keeps the timing the app would report, and a main that runs
// Qt on the offscreen platform with DejaVu Sans, as the app's tests do.

#include "Vexmoor/App/PaletteBridge.hpp"

#include "PaletteServices/Engine/EngineTiming.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

namespace vexmoor::bench {

// Keeps the last "hot key → results" the bridge reports.
class BenchBridgeEngine final : public PaletteBridgeEngine {
public:
    bool isPaletteVisible() const override { return visible_; }
    void setPaletteVisible(bool visible) override { visible_ = visible; }
    void recordTiming(EngineTiming timing, double milliseconds) override {
        if (timing == EngineTiming::hotkeyToResults) lastResults = milliseconds;
    }
    void performToastAction(std::string_view) override {}

    std::optional<double> lastResults;

private:
    bool visible_ = false;
};

// The offscreen platform has no window masks and no stacking; it says so on
// every opening.
inline void quietOffscreenMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("This plugin does not support")) return;
    qt_message_output(type, context, message);
}

// Runs the benchmarks inside an application object; `release` lets go of
// the windows they made before that object goes.
inline int runPaletteWindowBenchmarks(int argc, char** argv, const std::function<void()>& release) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quietOffscreenMessages);
    QApplication application(argc, argv);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    QApplication::setFont(font);
    benchmark::Initialize(&argc, argv);
    int status = 1;
    if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
        benchmark::RunSpecifiedBenchmarks();
        status = 0;
    }
    benchmark::Shutdown();
    release();
    return status;
}

}  // namespace vexmoor::bench
