#pragma once

#include "PaletteCore/Model/JSONValue.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vexmoor {

// Where a request's stream events go: the connection that carries the
// request. Main thread only.
class CLIEventTarget {
public:
    virtual ~CLIEventTarget() = default;

    // Queues one event line; false when closed or the line is too long.
    virtual bool sendEvent(std::int64_t requestID, const JSONValue& event) = 0;
    virtual bool isOpen() const = 0;
};

// The handler's way back to the client while a request runs. It holds its
// connection weakly: a handler that keeps the sink never keeps a closed
// connection alive, and sends to one that is gone simply fail. Copies send
// to the same request. Main thread only.
class CLIEventSink {
public:
    CLIEventSink(std::int64_t requestID, std::weak_ptr<CLIEventTarget> target)
        : requestID_(requestID), target_(std::move(target)), shared_(std::make_shared<Shared>()) {}

    // One stream event carrying the request's id. True when it was queued;
    // false when the connection is gone or closed, or the line would be
    // longer than a protocol line may be.
    bool send(const JSONValue& event) const;

    // The same for a record, through its JSON form; false also when the
    // record has none (a NaN, say).
    template <class T>
    bool sendEncoding(const T& record) const {
        JSONValue value;
        try {
            value = JSONValue::encoding(record);
        } catch (const EncodingError&) {
            return false;
        } catch (const DecodingError&) {  // nested too deeply to stand as a JSON value
            return false;
        }
        return send(value);
    }

    // Long handlers check it to stop early once the client has gone.
    bool isClientConnected() const;

    std::int64_t requestID() const { return requestID_; }

    // Runs `action` once the request's answer is queued on its connection,
    // or dropped because the connection is gone: what ends the app, say,
    // without losing the answer that says so.
    void afterAnswer(std::function<void()> action) const { shared_->afterAnswer.push_back(std::move(action)); }
    // The server's part, once it handed the answer on: runs and forgets the
    // actions, oldest first.
    void answered() const;

    // For a handler that hands work it would otherwise do at once to
    // another thread: the requests after this one on its connection that
    // have not started yet start only once its answer is queued, so that
    // answers keep the order they had. Called before the first suspension.
    void keepOrder() const { shared_->keepsOrder = true; }
    bool keepsOrder() const { return shared_->keepsOrder; }

private:
    using Actions = std::vector<std::function<void()>>;
    // Shared by copies: the handler sets it through its copy, the server
    // reads and runs it through its own.
    struct Shared {
        Actions afterAnswer;
        bool keepsOrder = false;
    };

    std::int64_t requestID_;
    std::weak_ptr<CLIEventTarget> target_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vexmoor
