#pragma once

#include "Vexmoor/Onboarding/OnboardingStep.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace vexmoor {

// One step's row in the setup window's list: done, to do or not available
// here, its title (semibold when shown), "Optional" under the optional
// ones ("Not available" under one this desktop cannot do), and a tinted
// ground for the step shown. The whole row takes clicks.
class OnboardingStepLabel final : public QWidget {
public:
    OnboardingStepLabel(OnboardingStep step, std::function<void()> onClick, QWidget* parent = nullptr);

    void setState(bool isComplete, bool isCurrent, bool isAvailable);
    bool isComplete() const { return isComplete_; }
    bool isCurrent() const { return isCurrent_; }
    bool isAvailable() const { return isAvailable_; }
    // The line under the title; empty for a step that is not optional.
    QString caption() const;
    // The tinted ground of the step shown, over the list's own.
    static QColor currentFill(Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
    QLabel* status_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
    bool isComplete_ = false;
    bool isCurrent_ = false;
    bool isAvailable_ = true;
    bool hasState_ = false;
};

}  // namespace vexmoor
