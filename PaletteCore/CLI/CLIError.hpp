#pragma once

#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexmoor {

// The exit status of the command-line tool.
enum class CLIExitCode : std::int32_t {
    ok = 0,
    usage = 1,
    notFound = 2,
    appNotRunning = 3,
    notConnected = 4,
    timeout = 5,
    rejected = 6,
    // The job was done only in part: each part that failed is said.
    incomplete = 7,
};

inline constexpr std::array<CLIExitCode, 8> allCLIExitCodes = {
    CLIExitCode::ok,           CLIExitCode::usage,   CLIExitCode::notFound, CLIExitCode::appNotRunning,
    CLIExitCode::notConnected, CLIExitCode::timeout, CLIExitCode::rejected, CLIExitCode::incomplete,
};

// Nothing outside 0...7.
std::optional<CLIExitCode> cliExitCode(std::int32_t rawValue);
constexpr std::int32_t rawValue(CLIExitCode code) { return static_cast<std::int32_t>(code); }

// What went wrong, machine-readable. Any string is a code: the app's own
// codes below, a PaletteErrorCode's raw value, or a code a newer peer made up.
struct CLIErrorCode {
    std::string rawValue;

    CLIErrorCode(std::string raw) : rawValue(std::move(raw)) {}
    CLIErrorCode(const char* raw) : rawValue(raw) {}
    explicit CLIErrorCode(PaletteErrorCode code) : rawValue(toString(code)) {}

    static const CLIErrorCode usage;
    static const CLIErrorCode badRequest;
    static const CLIErrorCode unknownCommand;
    static const CLIErrorCode notFound;
    static const CLIErrorCode ambiguous;
    static const CLIErrorCode tooLarge;
    static const CLIErrorCode internalError;  // "internal"
    // The server could take no more connections; said in place of a hello.
    static const CLIErrorCode tooManyConnections;

    // The PaletteErrorCode of that raw value, if any.
    std::optional<PaletteErrorCode> paletteErrorCode() const;
    CLIExitCode exitCode() const;
    const std::string& description() const { return rawValue; }

    friend bool operator==(const CLIErrorCode&, const CLIErrorCode&) = default;
};

inline const CLIErrorCode CLIErrorCode::usage{"usage"};
inline const CLIErrorCode CLIErrorCode::badRequest{"badRequest"};
inline const CLIErrorCode CLIErrorCode::unknownCommand{"unknownCommand"};
inline const CLIErrorCode CLIErrorCode::notFound{"notFound"};
inline const CLIErrorCode CLIErrorCode::ambiguous{"ambiguous"};
inline const CLIErrorCode CLIErrorCode::tooLarge{"tooLarge"};
inline const CLIErrorCode CLIErrorCode::internalError{"internal"};
inline const CLIErrorCode CLIErrorCode::tooManyConnections{"tooManyConnections"};

// The error a command handler throws and a failure response carries.
// `what()` is the message.
class CLIError : public std::runtime_error, public Transferable<CLIError> {
public:
    CLIError(CLIErrorCode code, std::string message);
    // The code's raw value stands in for a missing message.
    explicit CLIError(PaletteErrorCode code, std::optional<std::string> message = std::nullopt);

    // What the control socket answers for itself, in the user's words
    // (`L`): a line that is no request, an envelope of another version, a
    // request line or a result longer than `limit` bytes.
    static CLIError malformedRequest();
    static CLIError unsupportedVersion(std::int64_t version);
    static CLIError requestTooLong(std::int64_t limit);
    static CLIError resultTooLarge(std::int64_t limit);

    const CLIErrorCode& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }

    friend bool operator==(const CLIError& a, const CLIError& b) {
        return a.code_ == b.code_ && a.message_ == b.message_;
    }

private:
    CLIErrorCode code_;
    std::string message_;
};

// A bare string.
template <>
struct JSONCodec<CLIErrorCode> {
    static Json encode(const CLIErrorCode& code);
    static CLIErrorCode decode(const Json& json);
};

// {"code": ..., "message": ...}, both required.
template <>
struct JSONCodec<CLIError> {
    static Json encode(const CLIError& error);
    static CLIError decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CLIErrorCode> {
    std::size_t operator()(const vexmoor::CLIErrorCode& code) const noexcept {
        return std::hash<std::string>{}(code.rawValue);
    }
};

template <>
struct std::hash<vexmoor::CLIError> {
    std::size_t operator()(const vexmoor::CLIError& error) const noexcept;
};
