#pragma once

#include "Vexmoor/Onboarding/OnboardingStep.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QScrollArea;

namespace vexmoor {

class Executor;
class OnboardingModel;
class OnboardingStepContent;
class OnboardingStepLabel;

// The setup window's frame: the list of steps, the page of the step shown
// and the footer with Back and Next (Skip, Done). It follows the model on
// the turn after each change. Return presses the forward button unless a
// control of the page takes the key first.
class OnboardingView final : public QWidget {
public:
    static constexpr int width = 720;
    static constexpr int height = 460;

    OnboardingView(std::shared_ptr<OnboardingModel> model, Executor& executor, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // Redraws now, as the next turn would.
    void refresh();

    OnboardingStepContent& content() { return *content_; }
    QPushButton& backButton() { return *back_; }
    QPushButton& forwardButton() { return *forward_; }
    OnboardingStepLabel& stepLabel(OnboardingStep step);
    // The list of steps stands on a slightly darker ground than the page.
    static QColor listGround(Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();
    void forward();

    std::shared_ptr<OnboardingModel> model_;
    Executor& executor_;
    QWidget* sidebar_ = nullptr;
    std::vector<OnboardingStepLabel*> labels_;
    QScrollArea* scroll_ = nullptr;
    OnboardingStepContent* content_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    bool refreshPending_ = false;
};

}  // namespace vexmoor
