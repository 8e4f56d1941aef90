#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "Vexmoor/Controls/HotkeyRecorderModel.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace vexmoor {

class KeyCaptureButton;
class PaletteEngineAPI;

// Shows one global hot key and records a new one: click, then press the
// combination. While it records, the key presses reach it whatever the
// window's shortcuts (Ctrl+Q, Return, Escape included); it stops on a second
// click, Escape, focus loss, the window going inactive, hiding and
// destruction. It writes nothing itself: the host stores what onChange gets.
class HotkeyRecorderView final : public QWidget {
public:
    HotkeyRecorderView(std::shared_ptr<PaletteEngineAPI> engine, KeyComboFormatter formatter,
                       QWidget* parent = nullptr);
    ~HotkeyRecorderView() override;

    void setCombo(std::optional<KeyCombo> combo);
    void setAllowsClearing(bool allowsClearing);
    void setIsTaken(std::function<std::optional<std::string>(const KeyCombo&)> isTaken);
    void setProblem(std::optional<std::string> problem);
    void setOnChange(std::function<void(std::optional<KeyCombo>)> onChange);

    const std::optional<KeyCombo>& combo() const { return combo_; }
    HotkeyRecorderModel& model() { return *model_; }
    QPushButton& recordButton();
    QToolButton& clearButton() { return *clearButton_; }
    // The rejection or Cubase warning line, and the problem line; empty
    // when hidden.
    QString messageText() const;
    QString problemText() const;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void keyPressed(const KeyCombo& key);
    void watchWindow(bool watch);

    std::unique_ptr<HotkeyRecorderModel> model_;
    std::optional<KeyCombo> combo_;
    HotkeyRecorderModel::Host host_;
    std::optional<std::string> problem_;
    KeyCaptureButton* button_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QWidget* messageRow_ = nullptr;
    QLabel* messageIcon_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* problemRow_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace vexmoor
