#pragma once

#include <functional>

class QObject;

namespace vexmoor {

// One action on the next turn of the event loop, however often it is asked
// for before then. Views use it to rebuild after a change without deleting
// the widget whose handler is running. Keep it a member of `owner`: the turn
// is dropped with the owner.
class NextTurn {
public:
    NextTurn(QObject* owner, std::function<void()> action) : owner_(owner), action_(std::move(action)) {}
    NextTurn(const NextTurn&) = delete;
    NextTurn& operator=(const NextTurn&) = delete;

    void schedule();

private:
    QObject* owner_;
    std::function<void()> action_;
    bool pending_ = false;
};

}  // namespace vexmoor
