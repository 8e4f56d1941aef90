#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace vexmoor::test {

// Lets the widgets settle as the app's event loop would: views rebuilt on
// the next turn and the widgets they replaced deleted, which can take a few
// turns when a rebuild posts another.
inline void settleEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace vexmoor::test
