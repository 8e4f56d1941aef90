#pragma once

#include <QObject>

#include <memory>

namespace vexmoor {

class PaletteBridge;

// Tells the bridge each time the palette's window becomes the active
// window. Holds the bridge weakly; once it is gone nothing happens. A child
// of the window it watches.
class KeyWindowObserver final : public QObject {
public:
    KeyWindowObserver(QWidget& window, std::weak_ptr<PaletteBridge> bridge);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<PaletteBridge> bridge_;
};

}  // namespace vexmoor
