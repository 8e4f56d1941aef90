#pragma once

#include "Vexmoor/Onboarding/OnboardingPages.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vexmoor {

class Executor;
class HotkeyRecorderView;
class OnboardingModel;

// The page of one setup step: its header, then its elements. It redraws
// from the model on refresh(); the Shortcut page keeps its one hot-key
// recorder (and the recorder's state) for as long as the page is shown.
class OnboardingStepContent final : public QWidget {
public:
    OnboardingStepContent(std::shared_ptr<OnboardingModel> model, Executor& executor, OnboardingStep step,
                          QWidget* parent = nullptr);

    OnboardingStep step() const { return step_; }
    void refresh();

    // For tests: the page's recorder on the Shortcut page, else null.
    HotkeyRecorderView* recorder() const;
    bool showsCheckmark() const;

private:
    void rebuild(const std::vector<OnboardingElement>& elements);
    QWidget* makeElement(const OnboardingElement& element);
    void perform(OnboardingAction action);
    void updateRecorder(const OnboardingElement& element);

    std::shared_ptr<OnboardingModel> model_;
    Executor& executor_;
    OnboardingStep step_;
    QLabel* heading_ = nullptr;
    QLabel* checkmark_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    std::vector<QWidget*> elementWidgets_;
    std::vector<OnboardingElement> shown_;
    bool hasShown_ = false;
    QPointer<HotkeyRecorderView> recorder_;
};

}  // namespace vexmoor
