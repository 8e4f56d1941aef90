#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/CLI/CLIRecordCoding.hpp"
#include "PaletteCore/Model/JSONValue.hpp"

#include <cstdint>
#include <string>
#include <variant>

// The control socket carries one JSON object per line: the server's hello,
// then for each request any number of stream events and one response, all
// carrying the request's id.

namespace vexmoor {

namespace CLIProtocol {
inline constexpr std::int64_t version = 1;         // the hello's "proto"
inline constexpr std::int64_t messageVersion = 1;  // the envelopes' "v"
}  // namespace CLIProtocol

// The first line of every connection.
struct CLIHello {
    std::int64_t hello = 1;  // its key marks the line as a hello
    std::int64_t proto = CLIProtocol::version;
    std::string build;

    // Same protocol and exactly the same build; `hello` is not looked at.
    bool matches(std::string_view otherBuild) const { return proto == CLIProtocol::version && build == otherBuild; }

    friend bool operator==(const CLIHello&, const CLIHello&) = default;
};

// "args" missing or null reads as an empty object.
struct CLIRequest {
    std::int64_t v = CLIProtocol::messageVersion;
    std::int64_t id = 0;
    std::string cmd;
    JSONValue::Object args;

    // The command's argument record; fails with DecodingError.
    template <class T>
    T decodeArgs() const {
        return JSONValue(args).decode<T>();
    }

    friend bool operator==(const CLIRequest&, const CLIRequest&) = default;
};

struct CLIStreamEvent {
    std::int64_t id = 0;
    JSONValue event;

    friend bool operator==(const CLIStreamEvent&, const CLIStreamEvent&) = default;
};

// On the wire the outcome is "ok" with "result" (written even when null) or
// "error", never both. Reading, a missing "v" is 1 and a missing "result" null.
struct CLIResponse {
    using Outcome = std::variant<JSONValue, CLIError>;

    std::int64_t v = CLIProtocol::messageVersion;
    std::int64_t id = 0;  // 0 when the request line gave no readable id
    Outcome outcome;

    static CLIResponse success(std::int64_t id, JSONValue result);
    static CLIResponse failure(std::int64_t id, CLIError error);

    bool isOK() const { return outcome.index() == 0; }
    const JSONValue* result() const { return std::get_if<JSONValue>(&outcome); }
    const CLIError* error() const { return std::get_if<CLIError>(&outcome); }
    CLIExitCode exitCode() const;

    friend bool operator==(const CLIResponse&, const CLIResponse&) = default;
};

// What a client reads, told apart by the line's keys: "hello" first, then
// "event", then "ok". A line with none of them fails with "Not a hello,
// event or response message"; a failure inside the chosen case is final.
struct CLIServerMessage {
    std::variant<CLIHello, CLIStreamEvent, CLIResponse> value;

    friend bool operator==(const CLIServerMessage&, const CLIServerMessage&) = default;
};

template <>
struct RecordFields<CLIHello> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIHello, hello),
        VEXMOOR_RECORD_FIELD(CLIHello, proto),
        VEXMOOR_RECORD_FIELD(CLIHello, build),
    };
};

template <>
struct RecordFields<CLIStreamEvent> {
    static constexpr auto fields = std::tuple{
        VEXMOOR_RECORD_FIELD(CLIStreamEvent, id),
        VEXMOOR_RECORD_FIELD(CLIStreamEvent, event),
    };
};

template <>
struct JSONCodec<CLIRequest> {
    static Json encode(const CLIRequest& request);
    static CLIRequest decode(const Json& json);
};

template <>
struct JSONCodec<CLIResponse> {
    static Json encode(const CLIResponse& response);
    static CLIResponse decode(const Json& json);
};

template <>
struct JSONCodec<CLIServerMessage> {
    static Json encode(const CLIServerMessage& message);
    static CLIServerMessage decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CLIRequest> {
    std::size_t operator()(const vexmoor::CLIRequest& request) const noexcept;
};

template <>
struct std::hash<vexmoor::CLIResponse> {
    std::size_t operator()(const vexmoor::CLIResponse& response) const noexcept;
};
