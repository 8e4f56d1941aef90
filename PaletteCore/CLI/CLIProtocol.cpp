#include "PaletteCore/CLI/CLIProtocol.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

CLIResponse CLIResponse::success(std::int64_t id, JSONValue result) { return {.id = id, .outcome = std::move(result)}; }

CLIResponse CLIResponse::failure(std::int64_t id, CLIError error) { return {.id = id, .outcome = std::move(error)}; }

CLIExitCode CLIResponse::exitCode() const {
    if (const CLIError* failed = error()) return failed->code().exitCode();
    return CLIExitCode::ok;
}

Json JSONCodec<CLIRequest>::encode(const CLIRequest& request) {
    return JSONObjectWriter()
        .set("v", request.v)
        .set("id", request.id)
        .set("cmd", request.cmd)
        .set("args", request.args)
        .take();
}

CLIRequest JSONCodec<CLIRequest>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.v = r.required<std::int64_t>("v"),
            .id = r.required<std::int64_t>("id"),
            .cmd = r.required<std::string>("cmd"),
            .args = r.value<JSONValue::Object>("args", {})};
}

Json JSONCodec<CLIResponse>::encode(const CLIResponse& response) {
    JSONObjectWriter writer;
    writer.set("v", response.v).set("id", response.id).set("ok", response.isOK());
    std::visit(Overloaded{
                   [&](const JSONValue& result) { writer.set("result", result); },
                   [&](const CLIError& error) { writer.set("error", error); },
               },
               response.outcome);
    return writer.take();
}

CLIResponse JSONCodec<CLIResponse>::decode(const Json& json) {
    JSONObjectReader r(json);
    CLIResponse response{.v = r.value<std::int64_t>("v", CLIProtocol::messageVersion),
                         .id = r.required<std::int64_t>("id")};
    if (r.required<bool>("ok"))
        response.outcome = r.value<JSONValue>("result", JSONValue());
    else
        response.outcome = r.required<CLIError>("error");
    return response;
}

Json JSONCodec<CLIServerMessage>::encode(const CLIServerMessage& message) {
    return std::visit([](const auto& value) { return toJSON(value); }, message.value);
}

CLIServerMessage JSONCodec<CLIServerMessage>::decode(const Json& json) {
    JSONObjectReader r(json);
    if (r.find("hello")) return {fromJSON<CLIHello>(json)};
    if (r.find("event")) return {fromJSON<CLIStreamEvent>(json)};
    if (r.find("ok")) return {fromJSON<CLIResponse>(json)};
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Not a hello, event or response message");
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CLIRequest>::operator()(const vexmoor::CLIRequest& request) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(request.v);
    vexmoor::hashAppend(seed, request.id);
    vexmoor::hashAppend(seed, request.cmd);
    for (const auto& [key, value] : request.args) {
        vexmoor::hashAppend(seed, key);
        vexmoor::hashAppend(seed, value);
    }
    return seed;
}

std::size_t std::hash<vexmoor::CLIResponse>::operator()(const vexmoor::CLIResponse& response) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(response.v);
    vexmoor::hashAppend(seed, response.id);
    vexmoor::hashCombine(seed, response.outcome.index());
    std::visit([&](const auto& value) { vexmoor::hashAppend(seed, value); }, response.outcome);
    return seed;
}
