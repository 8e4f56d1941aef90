#pragma once

#include "support/ForwardingEngine.hpp"

#include <cstddef>
#include <memory>
#include <set>
#include <utility>

namespace vexmoor::test {

// An engine seen through its interface only: every member goes to the
// engine it wraps, and the observers registered through it and not yet
// removed are kept by token, so a test can tell that a caller took back
// every observer it added. Main thread only, like the engine.
class ObserverTrackingEngine final : public ForwardingEngine {
public:
    using ForwardingEngine::ForwardingEngine;

    // Observers of either kind added through this engine and still there.
    const std::set<ObserverToken>& liveObservers() const { return live_; }
    std::size_t addedScriptMessageObservers() const { return addedScriptMessageObservers_; }

    ObserverToken addObserver(ChangeHandler handler) override {
        const ObserverToken token = ForwardingEngine::addObserver(std::move(handler));
        live_.insert(token);
        return token;
    }
    ObserverToken addScriptMessageObserver(ScriptMessageHandler handler) override {
        const ObserverToken token = ForwardingEngine::addScriptMessageObserver(std::move(handler));
        live_.insert(token);
        ++addedScriptMessageObservers_;
        return token;
    }
    void removeObserver(ObserverToken token) override {
        live_.erase(token);
        ForwardingEngine::removeObserver(token);
    }

private:
    std::set<ObserverToken> live_;
    std::size_t addedScriptMessageObservers_ = 0;
};

}  // namespace vexmoor::test
