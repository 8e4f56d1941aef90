/*
 * Supplies the shared empty RowBehavior and the std::hash specialisations for RowOperation,
 * KeyBehavior and RowBehavior, each hashing the same fields that its defaulted equality compares,
 * so equal values hash alike.
 */
#include "PaletteCore/Session/RowBehavior.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

const RowBehavior& RowBehavior::none() {
    // A function-local static built once on first use; callers share the one instance by
    // reference.
    static const RowBehavior behavior;
    return behavior;
}

}  // namespace vexmoor

using namespace vexmoor;

std::size_t std::hash<RowOperation>::operator()(const RowOperation& operation) const {
    using O = RowOperation;
    // Seeding with the variant index keeps cases with equal payloads apart: the two payload-free
    // cases both add 0 but start from different seeds.
    std::size_t seed = operation.value().index();
    hashCombine(seed, std::visit(Overloaded{
                                     [](const O::ExecuteCase& c) { return hashFields(c.request); },
                                     [](const O::RunAgainCase& c) { return hashFields(c.lastRun); },
                                     [](const O::PerformCase& c) { return hashFields(c.action); },
                                     [](const O::StartRecordingCase&) { return std::size_t{0}; },
                                     [](const O::NameMacroCase&) { return std::size_t{0}; },
                                     [](const O::SaveMacroCase& c) { return hashFields(c.name); },
                                     [](const O::FixCase& c) { return hashFields(c.fix); },
                                     [](const O::SetQueryCase& c) { return hashFields(c.text); },
                                     [](const O::OpenSlotPickerCase& c) { return hashFields(c.target); },
                                     [](const O::OpenPluginSearchCase& c) { return hashFields(c.flavor); },
                                     [](const O::PanelCase& c) { return hashFields(c.action); },
                                     [](const O::SubmitInputCase& c) { return hashFields(c.purpose); },
                                 },
                                 operation.value()));
    return seed;
}

std::size_t std::hash<KeyBehavior>::operator()(const KeyBehavior& behavior) const {
    return hashFields(behavior.operation, behavior.label, behavior.style);
}

std::size_t std::hash<RowBehavior>::operator()(const RowBehavior& behavior) const {
    // All six fields take part, so behaviours that differ only in a reason still hash apart.
    return hashFields(behavior.enter, behavior.option, behavior.shift, behavior.optionShift, behavior.disabledReason,
                      behavior.enterUnavailableReason);
}
