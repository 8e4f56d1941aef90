#include "PaletteCore/Search/ParsedQuery.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

std::size_t std::hash<vexmoor::ParsedQuery>::operator()(const vexmoor::ParsedQuery& query) const noexcept {
    using Q = vexmoor::ParsedQuery;
    std::size_t seed = query.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const Q::Text& t) { vexmoor::hashAppend(seed, t.text); },
                   [&](const Q::SlashList& l) {
                       vexmoor::hashAppend(seed, l.typed);
                       for (const auto& entry : l.matches) vexmoor::hashAppend(seed, entry);
                   },
                   [&](const Q::Command& c) {
                       vexmoor::hashAppend(seed, c.command);
                       vexmoor::hashAppend(seed, c.argument);
                   },
                   [&](const Q::UnknownCommand& u) {
                       vexmoor::hashAppend(seed, u.token);
                       vexmoor::hashAppend(seed, u.argument);
                   },
               },
               query.value());
    return seed;
}
