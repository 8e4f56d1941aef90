#include "PaletteCore/Protocol/ScriptMessageError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor {
namespace {

std::string describe(const ScriptMessageError::Value& value) {
    if (auto e = std::get_if<ScriptMessageError::InvalidMessage>(&value))
        return CaseText("invalidMessage").add("type", e->type).add("reason", e->reason).str();
    return "invalidJSON";
}

}  // namespace

ScriptMessageError::ScriptMessageError(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ScriptMessageError>::operator()(
    const vexmoor::ScriptMessageError& error) const noexcept {
    std::size_t seed = error.value().index();
    if (auto e = error.as<vexmoor::ScriptMessageError::InvalidMessage>()) {
        vexmoor::hashAppend(seed, e->type);
        vexmoor::hashAppend(seed, e->reason);
    }
    return seed;
}
