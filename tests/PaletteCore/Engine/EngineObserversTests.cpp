#include "PaletteCore/Engine/EngineObservers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

TEST(EngineObservers, BothKindsDrawTokensFromOneCounterThatNeverReuses) {
    EngineObservers observers;
    EXPECT_EQ(observers.addChangeObserver([](EngineChange) {}).rawValue, 1);
    EXPECT_EQ(observers.addScriptMessageObserver([](const ScriptMessage&) {}).rawValue, 2);
    observers.remove(ObserverToken{1});
    EXPECT_EQ(observers.addChangeObserver([](EngineChange) {}).rawValue, 3);
    observers.remove(ObserverToken{99});  // unknown: ignored
    EXPECT_EQ(observers.addScriptMessageObserver([](const ScriptMessage&) {}).rawValue, 4);
}

TEST(EngineObservers, RemovingATokenTakesItOutOfEitherTable) {
    EngineObservers observers;
    int changes = 0, messages = 0;
    const ObserverToken change = observers.addChangeObserver([&](EngineChange) { ++changes; });
    const ObserverToken message = observers.addScriptMessageObserver([&](const ScriptMessage&) { ++messages; });
    observers.remove(message);
    observers.deliver(ScriptMessage::bye());
    observers.notify(EngineChange::status());
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(changes, 1);
    observers.remove(change);
    observers.notify(EngineChange::status());
    EXPECT_EQ(changes, 1);
}

// Each observer appends "<token>:<raw change>" to a shared log.
struct Recorder {
    EngineObservers observers;
    std::vector<std::string> log;

    ObserverToken addRecording(std::function<void(ObserverToken, EngineChange)> also = {}) {
        auto token = std::make_shared<ObserverToken>();
        *token = observers.addChangeObserver([this, token, also](EngineChange change) {
            log.push_back(std::to_string(token->rawValue) + ":" + std::to_string(change.rawValue));
            if (also) also(*token, change);
        });
        return *token;
    }
};

TEST(EngineObservers, ChangesReachObserversInAscendingTokenOrderAndNeverEmpty) {
    Recorder r;
    r.addRecording();
    r.observers.addScriptMessageObserver([](const ScriptMessage&) {});  // takes token 2
    r.addRecording();
    r.addRecording();
    r.observers.notify(EngineChange{});
    r.observers.notify(EngineChange{EngineChange::settings(), EngineChange::library()});
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:24", "3:24", "4:24"}));
}

TEST(EngineObservers, ADeliveryGoesToTheTokensPresentWhenItStarts) {
    Recorder r;
    // 1 removes 3 and adds a new observer (4) during the delivery.
    r.addRecording([&](ObserverToken, EngineChange change) {
        if (change == EngineChange::status()) {
            r.observers.remove(ObserverToken{3});
            r.addRecording();
        }
    });
    r.addRecording();
    r.addRecording();
    r.observers.notify(EngineChange::status());
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:1", "2:1"}));

    r.log.clear();
    r.observers.notify(EngineChange::context());
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:2", "2:2", "4:2"}));
}

TEST(EngineObservers, AHandlerThatRemovesItselfFinishesItsCall) {
    EngineObservers observers;
    std::vector<std::string> seen;
    // The handler's captured text is read after the removal: the handler
    // must outlive its own call.
    auto token = std::make_shared<ObserverToken>();
    *token = observers.addChangeObserver([&observers, &seen, token, text = std::string(64, 'x')](EngineChange) {
        observers.remove(*token);
        seen.push_back(text);
    });
    observers.addChangeObserver([&](EngineChange) { seen.push_back("second"); });

    observers.notify(EngineChange::content());
    observers.notify(EngineChange::content());
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'x'), "second", "second"}));
}

TEST(EngineObservers, AHandlerMayNotifyAgainWhileItRuns) {
    Recorder r;
    r.addRecording([&](ObserverToken, EngineChange change) {
        if (change == EngineChange::status()) r.observers.notify(EngineChange::context());
    });
    r.addRecording();
    r.observers.notify(EngineChange::status());
    EXPECT_EQ(r.log, (std::vector<std::string>{"1:1", "1:2", "2:2", "2:1"}));
}

TEST(EngineObservers, ScriptMessagesFollowTheSameRules) {
    EngineObservers observers;
    std::vector<std::string> log;
    observers.addChangeObserver([&](EngineChange) { log.push_back("change"); });
    observers.addScriptMessageObserver([&](const ScriptMessage& message) {
        log.push_back("2:" + std::to_string(static_cast<int>(message.kind())));
        observers.remove(ObserverToken{4});
        observers.addScriptMessageObserver([&](const ScriptMessage&) { log.push_back("late"); });
    });
    observers.addScriptMessageObserver([&](const ScriptMessage&) { log.push_back("3"); });
    observers.addScriptMessageObserver([&](const ScriptMessage&) { log.push_back("4"); });

    observers.deliver(ScriptMessage::bye());
    EXPECT_EQ(log, (std::vector<std::string>{"2:2", "3"}));
}

}  // namespace
}  // namespace vexmoor
