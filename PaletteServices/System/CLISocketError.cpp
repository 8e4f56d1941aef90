#include "PaletteServices/System/CLISocketError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

std::string_view reasonName(CLISocketError::InsecureDirectory::Reason reason) {
    using Reason = CLISocketError::InsecureDirectory::Reason;
    switch (reason) {
        case Reason::notADirectory: return "notADirectory";
        case Reason::symbolicLink: return "symbolicLink";
        case Reason::otherOwner: return "otherOwner";
    }
    return "?";
}

std::string describe(const CLISocketError::Value& value) {
    return std::visit(
        Overloaded{
            [](const CLISocketError::PathTooLong& e) { return CaseText("pathTooLong").add(e.path).str(); },
            [](const CLISocketError::InsecureDirectory& e) {
                return CaseText("insecureDirectory").add(e.path).raw("reason", reasonName(e.reason)).str();
            },
            [](const CLISocketError::Posix& e) {
                return CaseText("posix").add("operation", e.operation).add("errno", e.errorNumber).str();
            },
            [](const CLISocketError::AlreadyRunning&) { return std::string("alreadyRunning"); },
            [](const CLISocketError::InvalidPath& e) { return CaseText("invalidPath").add(e.path).str(); },
            [](const CLISocketError::ForeignPeer& e) { return CaseText("foreignPeer").add("uid", e.uid).str(); },
        },
        value);
}

}  // namespace

CLISocketError::CLISocketError(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CLISocketError>::operator()(const vexmoor::CLISocketError& error) const noexcept {
    using vexmoor::hashAppend;
    std::size_t seed = error.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const vexmoor::CLISocketError::Posix& e) {
                       hashAppend(seed, e.operation);
                       hashAppend(seed, e.errorNumber);
                   },
                   [&](const vexmoor::CLISocketError::AlreadyRunning&) {},
                   [&](const vexmoor::CLISocketError::ForeignPeer& e) { hashAppend(seed, e.uid); },
                   [&](const vexmoor::CLISocketError::InsecureDirectory& e) {
                       hashAppend(seed, e.path);
                       hashAppend(seed, static_cast<int>(e.reason));
                   },
                   [&](const auto& e) { hashAppend(seed, e.path); },
               },
               error.value());
    return seed;
}
