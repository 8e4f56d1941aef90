/*
 * Implements hashing for the row types and two helpers that build a results listing holding only a
 * message. Each hash covers the fields its type's operator== compares. QueryFlavor leaves out
 * `number` for plain, to match its hand-written equality. RowKind hashes the case index plus the
 * payload.
 */
#include "PaletteCore/Session/SessionRows.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

using namespace vexmoor;

std::size_t std::hash<QueryFlavor>::operator()(const QueryFlavor& flavor) const noexcept {
    // A plain flavor ignores `number` here because operator== ignores it too; for example, plain
    // with number 3 and plain with 0 compare equal and so must hash the same.
    return flavor.kind == QueryFlavor::Kind::plain ? hashFields(flavor.kind) : hashFields(flavor.kind, flavor.number);
}

std::size_t std::hash<ItemRow>::operator()(const ItemRow& item) const {
    return hashFields(item.ref, item.kind, item.title, item.category, item.familyMembers, item.familyLabel, item.flavor,
                      item.query);
}

std::size_t std::hash<RowKind>::operator()(const RowKind& kind) const {
    // The index seed separates EntryCase and MessageCase, whose visitors both return 0, and any
    // two cases whose payloads happen to hash alike.
    std::size_t seed = kind.value().index();
    hashCombine(seed, std::visit(Overloaded{
                                     [](const RowKind::ItemCase& c) { return hashFields(c.item); },
                                     [](const RowKind::RunAgainCase& c) { return hashFields(c.lastRun); },
                                     [](const RowKind::WarningCase& c) { return hashFields(c.state); },
                                     [](const RowKind::SlashCommandCase& c) { return hashFields(c.spec); },
                                     [](const RowKind::CategoryCase& c) { return hashFields(c.name); },
                                     [](const RowKind::SlotCase& c) { return hashFields(c.slot); },
                                     [](const RowKind::ClearSlotCase& c) { return hashFields(c.slot); },
                                     [](const RowKind::SlotCommandCase& c) { return hashFields(c.action, c.slot); },
                                     [](const RowKind::PanelActionCase& c) { return hashFields(c.action); },
                                     [](const RowKind::EntryCase&) { return std::size_t{0}; },
                                     [](const RowKind::FreeStrokeCase& c) { return hashFields(c.stroke); },
                                     [](const RowKind::MessageCase&) { return std::size_t{0}; },
                                 },
                                 kind.value()));
    return seed;
}

std::size_t std::hash<RowModel>::operator()(const RowModel& row) const {
    // All ten RowModel fields are hashed, so rows that differ only in a flag such as isDimmed hash
    // apart.
    return hashFields(row.id, row.kind, row.icon, row.title, row.highlights, row.subtitle, row.detail, row.isLearned,
                      row.isDimmed, row.acceptsLateAvailability);
}

std::size_t std::hash<SectionModel>::operator()(const SectionModel& section) const {
    return hashFields(section.id, section.title, section.rows);
}

namespace vexmoor {

// The id is always "msg", so a message row keeps its id across rebuilds. acceptsLateAvailability
// is set so later availability answers may still mark it.
RowModel messageRow(std::string text) {
    return {.id = "msg",
            .kind = RowKind::message(),
            .icon = PaletteRow::Icon::action,
            .title = std::move(text),
            .acceptsLateAvailability = true};
}

// One untitled section with id "results"; an empty vector gives that section with no rows.
std::vector<SectionModel> resultSections(std::vector<RowModel> rows) {
    return {{.id = "results", .rows = std::move(rows)}};
}

}  // namespace vexmoor
