#include "PaletteCore/Protocol/ScriptRequestError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

std::string describe(const ScriptRequestError::Value& value) {
    return std::visit(
        Overloaded{
            [](const ScriptRequestError::InvalidCatalogHash& e) {
                return CaseText("invalidCatalogHash").add(e.hash).str();
            },
            [](const ScriptRequestError::CommandIDOutOfRange& e) {
                return CaseText("commandIDOutOfRange").add(e.commandID).str();
            },
            [](const ScriptRequestError::SlotOutOfRange& e) { return CaseText("slotOutOfRange").add(e.slot).str(); },
            [](const ScriptRequestError::InvalidPluginUID& e) { return CaseText("invalidPluginUID").add(e.uid).str(); },
            [](const ScriptRequestError::InvalidString& e) { return CaseText("invalidString").add(e.text).str(); },
        },
        value);
}

}  // namespace

ScriptRequestError::ScriptRequestError(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ScriptRequestError>::operator()(
    const vexmoor::ScriptRequestError& error) const noexcept {
    std::size_t seed = error.value().index();
    std::visit(
        vexmoor::Overloaded{
            [&](const vexmoor::ScriptRequestError::InvalidCatalogHash& e) { vexmoor::hashAppend(seed, e.hash); },
            [&](const vexmoor::ScriptRequestError::CommandIDOutOfRange& e) { vexmoor::hashAppend(seed, e.commandID); },
            [&](const vexmoor::ScriptRequestError::SlotOutOfRange& e) { vexmoor::hashAppend(seed, e.slot); },
            [&](const vexmoor::ScriptRequestError::InvalidPluginUID& e) { vexmoor::hashAppend(seed, e.uid); },
            [&](const vexmoor::ScriptRequestError::InvalidString& e) { vexmoor::hashAppend(seed, e.text); },
        },
        error.value());
    return seed;
}
