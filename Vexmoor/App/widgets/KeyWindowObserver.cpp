#include "Vexmoor/App/widgets/KeyWindowObserver.hpp"

#include "Vexmoor/App/PaletteBridge.hpp"

#include <QEvent>
#include <QWidget>

namespace vexmoor {

// Parenting the observer to the watched window ties its lifetime to that window. Returning false
// lets every event go on; only WindowActivate is passed to the bridge.
KeyWindowObserver::KeyWindowObserver(QWidget& window, std::weak_ptr<PaletteBridge> bridge)
    : QObject(&window), bridge_(std::move(bridge)) {
    window.installEventFilter(this);
}

bool KeyWindowObserver::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        if (const auto bridge = bridge_.lock()) bridge->panelBecameKey();
    return false;
}

}  // namespace vexmoor
