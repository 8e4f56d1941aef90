/*
 * Merges repeated schedule() calls into one deferred action call on the next event-loop turn.
 */
#include "Vexmoor/Support/widgets/NextTurn.hpp"

#include <QTimer>

namespace vexmoor {

void NextTurn::schedule() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, owner_, [this] {
        pending_ = false;
        action_();
    });
}

}  // namespace vexmoor
