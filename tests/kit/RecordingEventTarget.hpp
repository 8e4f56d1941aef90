#pragma once

#include "PaletteServices/IPC/CLIEventSink.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexmoor::test {

// A control connection as far as a handler's events go: it keeps every
// event line, and a test closes it as a client that disconnects.
class RecordingEventTarget final : public CLIEventTarget {
public:
    bool sendEvent(std::int64_t requestID, const JSONValue& event) override {
        if (!open) return false;
        events.push_back(event);
        requestIDs.push_back(requestID);
        return true;
    }
    bool isOpen() const override { return open; }

    // Every event as the record it encodes, in order.
    template <class T>
    std::vector<T> decoded() const {
        std::vector<T> records;
        for (const auto& event : events) records.push_back(event.decode<T>());
        return records;
    }

    std::vector<JSONValue> events;
    std::vector<std::int64_t> requestIDs;
    bool open = true;
};

}  // namespace vexmoor::test
