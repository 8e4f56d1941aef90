#include "PaletteCore/Script/ScriptGenerator.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

using Failure = ScriptGenerator::Failure;

std::string describe(const Failure::Value& value) {
    return std::visit(
        Overloaded{
            [](const Failure::CatalogTooLarge& f) { return CaseText("catalogTooLarge").add("maxId", f.maxId).str(); },
            [](const Failure::NegativeCommandID& f) { return CaseText("negativeCommandID").add(f.id).str(); },
            [](const Failure::DuplicateCommandID& f) { return CaseText("duplicateCommandID").add(f.id).str(); },
            [](const Failure::InvalidCatalogHash& f) { return CaseText("invalidCatalogHash").add(f.hash).str(); },
            [](const Failure::TemplateMismatch& f) { return CaseText("templateMismatch").add(f.reason).str(); },
        },
        value);
}

}  // namespace

ScriptGenerator::Failure::Failure(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ScriptGenerator::Script>::operator()(
    const vexmoor::ScriptGenerator::Script& script) const noexcept {
    // The text holds every other field but the counts.
    std::size_t seed = std::hash<std::string>{}(script.text);
    vexmoor::hashAppend(seed, script.maxId);
    vexmoor::hashAppend(seed, script.contextBindingCount);
    return seed;
}

std::size_t std::hash<vexmoor::ScriptGenerator::Failure>::operator()(
    const vexmoor::ScriptGenerator::Failure& failure) const noexcept {
    std::size_t seed = failure.value().index();
    vexmoor::hashAppend(seed, std::string(failure.what()));
    return seed;
}
