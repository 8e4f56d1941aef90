/*
 * Defines the std::hash specializations declared for the session-mode types, so modes, picker
 * targets, input purposes and saved mode frames can be used as hash keys. Each hash covers the
 * same fields the type's defaulted operator== compares, so equal values hash equally.
 */
#include "PaletteCore/Session/SessionMode.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

using namespace vexmoor;

std::size_t std::hash<PickerTarget>::operator()(const PickerTarget& target) const { return hashFields(target.item); }

std::size_t std::hash<InputPurpose>::operator()(const InputPurpose& purpose) const {
    return hashFields(purpose.kind, purpose.item);
}

std::size_t std::hash<SessionMode>::operator()(const SessionMode& mode) const {
    // Seeding with the variant index keeps SlotManagerCase and NamingCase apart, since both
    // visitors return 0.
    std::size_t seed = mode.value().index();
    // Overloaded needs one lambda per alternative of Value, so a case added to the variant without
    // a lambda here fails to compile.
    hashCombine(seed, std::visit(Overloaded{
                                     [](const SessionMode::SearchCase& c) { return hashFields(c.flavor); },
                                     [](const SessionMode::SlotPickerCase& c) { return hashFields(c.target); },
                                     [](const SessionMode::SlotManagerCase&) { return std::size_t{0}; },
                                     [](const SessionMode::ActionsCase& c) { return hashFields(c.row); },
                                     [](const SessionMode::InputCase& c) { return hashFields(c.purpose); },
                                     [](const SessionMode::NamingCase&) { return std::size_t{0}; },
                                 },
                                 mode.value()));
    return seed;
}

std::size_t std::hash<ModeFrame>::operator()(const ModeFrame& frame) const {
    // Every field of ModeFrame goes in, including the saved sections, matching its defaulted
    // equality.
    return hashFields(frame.mode, frame.query, frame.sections, frame.selectedRowID, frame.needsRebuild);
}
