#include "PaletteCore/CLI/CLIError.hpp"

#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

std::optional<CLIExitCode> cliExitCode(std::int32_t raw) {
    if (raw < 0 || raw > 7) return std::nullopt;
    return static_cast<CLIExitCode>(raw);
}

std::optional<PaletteErrorCode> CLIErrorCode::paletteErrorCode() const {
    return fromString<PaletteErrorCode>(rawValue);
}

namespace {

CLIExitCode exitCode(PaletteErrorCode code) {
    switch (code) {
        case PaletteErrorCode::catalogMissing:
            return CLIExitCode::notFound;
        case PaletteErrorCode::notConnected:
        case PaletteErrorCode::scriptOutdated:
        case PaletteErrorCode::cubaseQuit:
        case PaletteErrorCode::multipleInstances:
        case PaletteErrorCode::portsBusy:
            return CLIExitCode::notConnected;
        case PaletteErrorCode::timeout:
            return CLIExitCode::timeout;
        case PaletteErrorCode::documentsDenied:
            return CLIExitCode::usage;
        case PaletteErrorCode::hashMismatch:
        case PaletteErrorCode::unknownId:
        case PaletteErrorCode::obsoleteOp:
        case PaletteErrorCode::bindFailed:
        case PaletteErrorCode::noTrack:
        case PaletteErrorCode::trackChanged:
        case PaletteErrorCode::noInserts:
        case PaletteErrorCode::noInstrumentSlot:
        case PaletteErrorCode::slotOccupied:
        case PaletteErrorCode::noFreeSlot:
        case PaletteErrorCode::pluginRejected:
        case PaletteErrorCode::pluginUnknown:
        case PaletteErrorCode::apiUnavailable:
        case PaletteErrorCode::queueFull:
        case PaletteErrorCode::cancelled:
            return CLIExitCode::rejected;
    }
    return CLIExitCode::usage;
}

}  // namespace

CLIExitCode CLIErrorCode::exitCode() const {
    if (rawValue == "usage" || rawValue == "badRequest" || rawValue == "unknownCommand") return CLIExitCode::usage;
    if (rawValue == "notFound" || rawValue == "ambiguous") return CLIExitCode::notFound;
    // A connection state rather than an error code, but it is a connection
    // problem all the same: the tool reports it as one.
    if (rawValue == "scriptNotInstalled") return CLIExitCode::notConnected;
    // The app is there but too busy to take one more: like a time-out, worth
    // trying again, never a reason to start the app.
    if (rawValue == "tooManyConnections") return CLIExitCode::timeout;
    if (auto code = paletteErrorCode()) return vexmoor::exitCode(*code);
    return CLIExitCode::usage;
}

CLIError::CLIError(CLIErrorCode code, std::string message)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)) {}

CLIError::CLIError(PaletteErrorCode code, std::optional<std::string> message)
    : CLIError(CLIErrorCode(code), message ? std::move(*message) : std::string(toString(code))) {}

CLIError CLIError::malformedRequest() {
    return CLIError(CLIErrorCode::badRequest,
                    L("The request is not valid: send one JSON object per line, with “v”, “id” and “cmd”."));
}

CLIError CLIError::unsupportedVersion(std::int64_t version) {
    return CLIError(CLIErrorCode::badRequest,
                    L("The request has message version %ld, but Vexmoor reads only version %ld: update the program "
                      "that sent it.",
                      version, CLIProtocol::messageVersion));
}

CLIError CLIError::requestTooLong(std::int64_t limit) {
    return CLIError(
        CLIErrorCode::tooLarge,
        L("The request is too long: Vexmoor reads at most %ld bytes in one line. Send a shorter one.", limit));
}

CLIError CLIError::resultTooLarge(std::int64_t limit) {
    return CLIError(CLIErrorCode::tooLarge,
                    L("The answer is too large to send: Vexmoor sends at most %ld bytes in one line. Ask for less "
                      "and try again.",
                      limit));
}

Json JSONCodec<CLIErrorCode>::encode(const CLIErrorCode& code) {
    return code.rawValue;
}

CLIErrorCode JSONCodec<CLIErrorCode>::decode(const Json& json) {
    return CLIErrorCode(fromJSON<std::string>(json));
}

Json JSONCodec<CLIError>::encode(const CLIError& error) {
    return JSONObjectWriter().set("code", error.code()).set("message", error.message()).take();
}

CLIError JSONCodec<CLIError>::decode(const Json& json) {
    JSONObjectReader r(json);
    return CLIError(r.required<CLIErrorCode>("code"), r.required<std::string>("message"));
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CLIError>::operator()(const vexmoor::CLIError& error) const noexcept {
    std::size_t seed = std::hash<vexmoor::CLIErrorCode>{}(error.code());
    vexmoor::hashAppend(seed, error.message());
    return seed;
}
