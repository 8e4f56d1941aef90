#include "PaletteServices/IPC/CLIClientError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

std::string describe(const CLIClientError::Value& value) {
    return std::visit(
        Overloaded{
            [](const CLIClientError::AppNotRunning&) { return std::string("appNotRunning"); },
            [](const CLIClientError::Timeout&) { return std::string("timeout"); },
            [](const CLIClientError::Disconnected&) { return std::string("disconnected"); },
            [](const CLIClientError::InvalidMessage& e) { return CaseText("invalidMessage").add(e.reason).str(); },
            [](const CLIClientError::Socket& e) { return CaseText("socket").raw({}, e.error.description()).str(); },
            [](const CLIClientError::Refused& e) {
                return CaseText("refused").add("code", e.error.code().rawValue).add("message", e.error.message()).str();
            },
        },
        value);
}

}  // namespace

CLIClientError::CLIClientError(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

CLIExitCode CLIClientError::exitCode() const {
    switch (kind()) {
        case Kind::appNotRunning:
        case Kind::disconnected:
            return CLIExitCode::appNotRunning;
        case Kind::timeout:
            return CLIExitCode::timeout;
        case Kind::invalidMessage:
        case Kind::socket:
            return CLIExitCode::usage;
        case Kind::refused:
            return as<Refused>()->error.code().exitCode();
    }
    return CLIExitCode::usage;
}

}  // namespace vexmoor
