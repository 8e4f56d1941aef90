/*
 * Hashes a load outcome in line with its defaulted equality: the seed starts from the active
 * case's index, and only cases that carry a payload mix it in.
 */
#include "PaletteCore/Persistence/DocumentLoadOutcome.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

std::size_t std::hash<vexmoor::DocumentLoadOutcome>::operator()(
    const vexmoor::DocumentLoadOutcome& outcome) const noexcept {
    using O = vexmoor::DocumentLoadOutcome;
    std::size_t seed = outcome.value.index();
    std::visit(vexmoor::Overloaded{
                   [](const O::Loaded&) {},
                   [](const O::Created&) {},
                   [&](const O::NewerSchema& c) { vexmoor::hashAppend(seed, c.schema); },
                   [&](const O::RecoveredFromCorrupt& c) {
                       // Adding 1 keeps a moved-to path whose hash is 0 apart from no path at all.
                       vexmoor::hashCombine(seed, c.movedTo ? std::filesystem::hash_value(*c.movedTo) + 1 : 0);
                   },
                   [&](const O::Unreadable& c) { vexmoor::hashAppend(seed, c.errorNumber); },
               },
               outcome.value);
    return seed;
}
