#pragma once

#include "PaletteCore/Engine/EngineChange.hpp"
#include "PaletteCore/Protocol/ScriptMessage.hpp"

#include <functional>
#include <map>
#include <memory>

namespace vexmoor {

// The observer tables of one engine: change observers and script-message
// observers, both drawing tokens from one counter (1, 2, 3, ..., never
// reused), so a token names exactly one registration.
//
// A delivery goes to the tokens registered when it starts, in ascending
// order; one removed meanwhile is skipped, one added meanwhile is not
// called. A handler may add or remove observers, itself included, and may
// notify again, while it runs. Main thread only; not thread safe.
class EngineObservers {
public:
    using ChangeHandler = std::function<void(EngineChange)>;
    using ScriptMessageHandler = std::function<void(const ScriptMessage&)>;

    ObserverToken addChangeObserver(ChangeHandler handler);
    ObserverToken addScriptMessageObserver(ScriptMessageHandler handler);
    // Takes the token out of both tables; an unknown token is ignored.
    void remove(ObserverToken token);

    // Nothing for an empty change set.
    void notify(EngineChange change);
    // As notify(), an empty set included. Only the preview engine delivers
    // one, when its user hands its observers an empty set on purpose.
    void notifyIncludingEmpty(EngineChange change);
    void deliver(const ScriptMessage& message);

private:
    // Shared so that a handler that removes itself stays alive until it
    // returns.
    template <class Handler>
    using Table = std::map<std::int64_t, std::shared_ptr<const Handler>>;

    template <class Handler, class Value>
    static void callEach(const Table<Handler>& table, const Value& value);

    std::int64_t lastToken_ = 0;
    Table<ChangeHandler> changeObservers_;
    Table<ScriptMessageHandler> messageObservers_;
};

}  // namespace vexmoor
