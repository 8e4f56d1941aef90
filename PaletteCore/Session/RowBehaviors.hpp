#pragma once

#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Session/CatalogLookup.hpp"
#include "PaletteCore/Session/RowBehavior.hpp"
#include "PaletteCore/Session/SessionFacts.hpp"
#include "PaletteCore/Session/SessionMode.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// What a row behaviour reads besides its facts: the session's mode, the
// mode of the top frame of its stack, its query, and two engine reads.
struct BehaviorContext {
    const SessionMode& mode;
    const SessionMode* stackTop = nullptr;  // none while the stack is empty
    std::string_view query;
    const Library& library;       // the favorites
    const CatalogLookup& lookup;  // the plug-ins, by uid
};

// What the four Return variants do on each kind of row now, which entries
// its actions panel offers, and the texts rows and footer share. Pure
// functions of the row, the facts and the context; nothing here fails.
class RowBehaviors {
public:
    RowBehaviors() = delete;

    static RowBehavior behavior(const RowModel& row, const SessionFacts& facts, const BehaviorContext& context);
    // In display order; empty when the row has no panel.
    static std::vector<PanelAction> panelActions(const RowModel& row, const SessionFacts& facts,
                                                 const BehaviorContext& context);
    // The query completing a category row: the typed command prefix (or
    // "/"), "c ", the name and a space.
    static std::string categoryCompletion(std::string_view name, std::string_view query);
    static std::string insertLabel(std::int64_t slot, const SessionFacts& facts);
    static std::string slotCommandTitle(SlotAction action, std::int64_t slot, const SessionFacts& facts);
    // The number a run-count input holds: a whole decimal number from 1 to
    // 99, optionally signed ("+7" and "07" count); none for anything else.
    static std::optional<std::int64_t> runCount(std::string_view text);
    // The mode whose rows are listed: under an open actions panel, the mode
    // it was opened from.
    static const SessionMode& listingMode(const SessionMode& mode, const SessionMode* stackTop);
};

}  // namespace vexmoor
