#pragma once

#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/Engine/ScriptLink.hpp"
#include "kit/FakeScript.hpp"
#include "kit/FakeTransport.hpp"
#include "kit/VirtualTime.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vexmoor::test {

using namespace std::chrono_literals;

inline ScriptTag tag(std::int64_t raw) { return *ScriptTag::fromRawValue(raw); }
inline ScriptRequest runRequest(std::int64_t commandID = 300) { return ScriptRequest::run(commandID, "1234abcd"); }
inline ScriptLinkResult doneResult(std::int64_t raw, std::optional<std::int64_t> slot = std::nullopt) {
    return ScriptLinkResult::done(ScriptDone{.tag = tag(raw), .ok = true, .slot = slot});
}

// A script link over the fake ports and script, on virtual time, with its
// callbacks recorded. The script holds every request and leaves cancels
// unanswered, so requests stay in flight until the test answers them.
struct LinkRig {
    VirtualTime time;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>(time.executor);
    FakeScript script{*transport};
    std::shared_ptr<ScriptLink> link = ScriptLink::make(transport, time.scheduler);
    std::vector<ScriptMessage> messages;
    std::vector<ScriptLink::TicketPtr> timedOut;
    int pingsLost = 0;

    explicit LinkRig(bool open = true) {
        link->onMessage = [this](const ScriptMessage& message) { messages.push_back(message); };
        link->onRequestTimeout = [this](const ScriptLink::TicketPtr& ticket) { timedOut.push_back(ticket); };
        link->onPingLost = [this] { ++pingsLost; };
        script.hold();
        script.ignore(ScriptProtocol::Op::cancel);
        if (open) link->open();
    }

    void turn() { time.runUntilIdle(); }
    // The script sends a message; the link has it after the turn.
    void reply(const Json& message) {
        script.send(message);
        turn();
    }
    // The value of a finished (or soon finished) shared task.
    template <class T>
    T valueOf(SharedTask<T> task) {
        return runUntilComplete(time.executor, [](SharedTask<T> t) -> Task<T> { co_return co_await t; }(task));
    }
    // Awaits the ticket in a task of its own, which writes "<label> <result>"
    // into `resumed` once it goes on.
    void await(const ScriptLink::TicketPtr& ticket, std::string label, std::vector<std::string>& resumed) {
        spawn(time.executor,
              [](SharedTask<ScriptLinkResult> value, std::string label, std::vector<std::string>* out) -> Task<void> {
                  const auto result = co_await value;
                  out->push_back(label + " " + result.description());
              }(ticket->value(), std::move(label), &resumed));
    }
};

}  // namespace vexmoor::test
