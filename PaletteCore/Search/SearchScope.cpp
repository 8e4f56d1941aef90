#include "PaletteCore/Search/SearchScope.hpp"

namespace vexmoor {
namespace {

// Member by member through the set's own lookup, so canonically equivalent
// category names count as the same member.
template <class Set>
bool sameMembers(const Set& a, const Set& b) {
    if (a.size() != b.size()) return false;
    for (const auto& member : a)
        if (!b.contains(member)) return false;
    return true;
}

}  // namespace

const SearchScope::CategorySet* SearchScope::categoryNames() const {
    const auto* c = std::get_if<Categories>(&value_);
    return c ? &c->names : nullptr;
}

const SearchScope::ItemSet* SearchScope::itemRefs() const {
    const auto* i = std::get_if<Items>(&value_);
    return i ? &i->refs : nullptr;
}

bool operator==(const SearchScope& a, const SearchScope& b) {
    if (a.tag() != b.tag()) return false;
    if (const auto* names = a.categoryNames()) return sameMembers(*names, *b.categoryNames());
    if (const auto* refs = a.itemRefs()) return sameMembers(*refs, *b.itemRefs());
    return true;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::SearchScope>::operator()(const vexmoor::SearchScope& scope) const {
    std::size_t seed = static_cast<std::size_t>(scope.tag());
    // Summed, so the order a set happens to hold its members in does not count.
    std::size_t members = 0;
    if (const auto* names = scope.categoryNames()) {
        for (const auto& name : *names) members += vexmoor::unicode::hash(name);
        vexmoor::hashCombine(seed, names->size());
    }
    if (const auto* refs = scope.itemRefs()) {
        for (const auto& ref : *refs) members += std::hash<vexmoor::ItemRef>{}(ref);
        vexmoor::hashCombine(seed, refs->size());
    }
    vexmoor::hashCombine(seed, members);
    return seed;
}
