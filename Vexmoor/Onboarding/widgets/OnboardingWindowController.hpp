#pragma once

#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"

#include <QObject>
#include <QPointer>

#include <memory>

namespace vexmoor {

class Executor;
class OnboardingView;
class PaletteEngineAPI;
class RegularAppWindows;

// Owns the setup window: opens it (or brings the open one forward), counts
// it among the app's ordinary windows, and cleans up when it closes. Every
// opening starts afresh at the first step. Main thread only.
class OnboardingWindowController final : public QObject {
public:
    OnboardingWindowController(std::shared_ptr<PaletteEngineAPI> engine, RegularAppWindows& windows,
                               Executor& executor, KeyComboFormatter formatter, OnboardingModel::TrustCheck isTrusted);
    ~OnboardingWindowController() override;

    void show();

    OnboardingView* window() const { return window_; }
    const std::shared_ptr<OnboardingModel>& model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();

    std::shared_ptr<PaletteEngineAPI> engine_;
    RegularAppWindows& windows_;
    Executor& executor_;
    KeyComboFormatter formatter_;
    OnboardingModel::TrustCheck isTrusted_;
    QPointer<OnboardingView> window_;
    std::shared_ptr<OnboardingModel> model_;
};

}  // namespace vexmoor
