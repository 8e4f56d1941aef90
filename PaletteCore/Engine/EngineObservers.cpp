#include "PaletteCore/Engine/EngineObservers.hpp"

#include <vector>

namespace vexmoor {

ObserverToken EngineObservers::addChangeObserver(ChangeHandler handler) {
    changeObservers_.emplace(++lastToken_, std::make_shared<const ChangeHandler>(std::move(handler)));
    return ObserverToken{lastToken_};
}

ObserverToken EngineObservers::addScriptMessageObserver(ScriptMessageHandler handler) {
    messageObservers_.emplace(++lastToken_, std::make_shared<const ScriptMessageHandler>(std::move(handler)));
    return ObserverToken{lastToken_};
}

void EngineObservers::remove(ObserverToken token) {
    changeObservers_.erase(token.rawValue);
    messageObservers_.erase(token.rawValue);
}

template <class Handler, class Value>
void EngineObservers::callEach(const Table<Handler>& table, const Value& value) {
    std::vector<std::int64_t> tokens;
    tokens.reserve(table.size());
    for (const auto& entry : table) tokens.push_back(entry.first);
    for (std::int64_t token : tokens) {
        // Looked up afresh: an earlier handler may have removed this one.
        const auto found = table.find(token);
        if (found == table.end()) continue;
        const std::shared_ptr<const Handler> handler = found->second;
        if (*handler) (*handler)(value);
    }
}

void EngineObservers::notify(EngineChange change) {
    if (change.isEmpty()) return;
    callEach(changeObservers_, change);
}

void EngineObservers::notifyIncludingEmpty(EngineChange change) { callEach(changeObservers_, change); }

void EngineObservers::deliver(const ScriptMessage& message) { callEach(messageObservers_, message); }

}  // namespace vexmoor
