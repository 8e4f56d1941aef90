/*
 * Handles the palette's keyboard input and the small actions bound to keys: running and selecting
 * rows, typing slot digits, completion, escape, favorites, copying and slot shortcuts. handleKey
 * sends each key kind to one method, and most of these read the selected row or, in actions mode,
 * the row the panel was opened for. Failures give audible feedback through beep, which like toast
 * reaches the presenter only while it is still alive. Changes to the query always go through
 * changeQuery, so the revision count and the rebuild stay in step.
 */
#include "PaletteCore/Session/PaletteSession.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <chrono>

namespace vexmoor {
namespace {

// Digits typed this close together make one slot number.
constexpr auto digitWindow = std::chrono::milliseconds(400);


}  // namespace

// Does nothing once the presenter is gone.
void PaletteSession::beep() {
    if (auto presenter = presenter_.lock()) presenter->perform(PaletteEffect::beep());
}

// Every query change bumps the revision and then rebuilds or reselects through queryDidChange.
void PaletteSession::changeQuery(std::string text) {
    query_ = std::move(text);
    ++queryRevision_;
    queryDidChange();
}

// Shown only while a presenter is alive; the id is copied into the toast.
void PaletteSession::toast(std::string_view id, Toast::Kind kind, std::string text) {
    if (auto presenter = presenter_.lock())
        presenter->show(Toast{.id = std::string(id), .kind = kind, .text = std::move(text)});
}

// Sends each palette key to its handler; page keys move by the configured number of visible rows.
void PaletteSession::handleKey(const PaletteKey& key) {
    const auto page = [&]() -> std::int64_t {
        const std::int64_t rows = engine_->settings().palette.rows;
        // A setting below 2 gives a page of one row, e.g. rows = 10 moves by 10 and rows = 0 moves
        // by 1.
        return rows >= 2 ? rows : 1;
    };
    switch (key.kind) {
        case PaletteKey::Kind::enter:
            activate(key.modifiers);
            return;
        case PaletteKey::Kind::commandNumber:
            runRow(key.number);
            return;
        case PaletteKey::Kind::digit:
            typeDigit(key.number);
            return;
        case PaletteKey::Kind::up:
            // Arrow keys pass true and page keys pass false as the second argument of
            // moveSelection.
            moveSelection(-1, true);
            return;
        case PaletteKey::Kind::down:
            moveSelection(1, true);
            return;
        case PaletteKey::Kind::pageUp:
            moveSelection(-page(), false);
            return;
        case PaletteKey::Kind::pageDown:
            moveSelection(page(), false);
            return;
        case PaletteKey::Kind::tab:
            complete();
            return;
        case PaletteKey::Kind::escape:
            escape();
            return;
        case PaletteKey::Kind::actions:
            openActions();
            return;
        case PaletteKey::Kind::toggleFavorite:
            toggleFavorite();
            return;
        case PaletteKey::Kind::copyRow:
            copyRow();
            return;
        case PaletteKey::Kind::commandBackspace:
            commandBackspace();
            return;
        case PaletteKey::Kind::commandB:
            runSlotKey(SlotAction::toggleBypass);
            return;
        case PaletteKey::Kind::commandE:
            runSlotKey(SlotAction::toggleEditor);
            return;
        case PaletteKey::Kind::settings:
            // The palette closes before the settings open.
            close();
            engine_->perform(AppAction::openSettings);
            return;
        case PaletteKey::Kind::stop:
            engine_->cancelSequence();
            return;
    }
}

// Runs the selected row with the behavior chosen by the held modifiers.
void PaletteSession::activate(KeyModifiers modifiers) {
    const std::optional<RowModel> row = selectedRow();
    if (!row) return beep();
    const SessionFacts facts = makeFacts();
    const RowBehavior rowBehavior = behavior(*row, facts);
    // Disabled rows only beep, whatever the modifiers.
    if (rowBehavior.disabledReason) return beep();
    // Plain enter and command-enter share the enter behavior; option, shift and option-shift each
    // have their own, and any other combination leaves this null and beeps.
    const std::optional<KeyBehavior>* chosen = nullptr;
    if (modifiers == KeyModifiers{} || modifiers == KeyModifiers::command())
        chosen = &rowBehavior.enter;
    else if (modifiers == KeyModifiers::option())
        chosen = &rowBehavior.option;
    else if (modifiers == KeyModifiers::shift())
        chosen = &rowBehavior.shift;
    else if (modifiers == (KeyModifiers::option() | KeyModifiers::shift()))
        chosen = &rowBehavior.optionShift;
    if (!chosen || !*chosen) return beep();
    // The flag is set only for the command modifier.
    perform((*chosen)->operation, modifiers == KeyModifiers::command());
}

// Command-number runs the row at that 1-based position, counting across every stored section in
// order.
void PaletteSession::runRow(std::int64_t number) {
    // In slot modes command-number is refused; digits pick slots there instead.
    if (mode_.isSlotMode()) return beep();
    // The stored sections: the connection-warning row is never counted.
    std::int64_t n = 0;
    for (const SectionModel& section : sections_)
        for (const RowModel& row : section.rows)
            if (++n == number) {
                selectedRowID_ = row.id;
                return activate({});
            }
    beep();
}

// Outside slot modes a digit goes into the query; in slot modes digits typed in quick succession
// build one slot number and select it.
void PaletteSession::typeDigit(std::int64_t digit) {
    if (!mode_.isSlotMode()) {
        std::string text = query_;
        // A space keeps the digit apart from a word just typed, e.g. "reverb" then 3 becomes
        // "reverb 3".
        if (separatesTypedDigit()) text += ' ';
        text += std::to_string(digit);
        changeQuery(std::move(text));
        return;
    }
    const Date t = now_();
    std::int64_t slot = digit;
    // A buffered 0 never takes another digit, so 0 then 5 selects slot 5.
    if (digitBuffer_ && digitBuffer_->value >= 1 && t - digitBuffer_->date <= digitWindow) {
        std::int64_t candidate = 0;
        // The longer number is used only if it is a real slot: with 16 slots, 1 then 2 within the
        // window gives 12, while with 8 slots it gives slot 2.
        if (!__builtin_mul_overflow(digitBuffer_->value, 10, &candidate) &&
            !__builtin_add_overflow(candidate, digit, &candidate) && candidate <= engine_->insertSlotCount())
            slot = candidate;
    }
    // Kept even when no row matches: the digit still starts the next number.
    digitBuffer_ = TypedDigit{.value = slot, .date = t};
    if (!select("slot:" + std::to_string(slot))) beep();
}

// Decides whether a typed digit needs a space before it, which holds only in search mode for a
// query that does not already end in a digit or whitespace.
bool PaletteSession::separatesTypedDigit() const {
    if (mode_.kind() != SessionMode::Kind::search || query_.empty()) return false;
    std::size_t pos = 0;
    char32_t last = 0;
    while (pos < query_.size()) last = unicode::decodeScalar(query_, pos);
    // The last Unicode scalar of the query decides, so "reverb 3" then 4 gives "reverb 34".
    if (unicode::isNumeric(last) || unicode::isWhiteSpace(last)) return false;
    // The slash-command list is left as it is.
    return parser().parse(query_).tag() != ParsedQuery::Case::slashList;
}

// Tab completes the selected row in order: a category, then a slash command, then a single
// category typed after the category command, then unfolding a family, and otherwise beeps.
void PaletteSession::complete() {
    const std::optional<RowModel> row = selectedRow();
    if (!row) return beep();
    // A slash command row completes to its token plus a space only when it carries a command.
    if (const auto* category = row->kind.as<RowKind::CategoryCase>()) return changeQuery(categoryCompletion(category->name));
    if (const auto* slash = row->kind.as<RowKind::SlashCommandCase>(); slash && slash->spec.command)
        return changeQuery(slash->spec.token + " ");
    // Only the plain search flavor completes a partly typed category argument.
    if (const auto* search = mode_.as<SessionMode::SearchCase>(); search && search->flavor == QueryFlavor::plain()) {
        const ParsedQuery parsed = parser().parse(query_);
        if (const auto* command = parsed.as<ParsedQuery::Command>();
            command && command->command == SlashCommand::category() &&
            !unicode::trimmedWhitespaceAndNewlines(command->argument).empty()) {
            const SearchIndex::CategoryFilter filter = engine_->searchIndex().categoryFilter(command->argument);
            if (filter.text.empty() && !filter.categories.empty()) {
                // Of several matches the smallest name is taken, so the result does not depend on
                // the set's order.
                const std::string first = *std::min_element(filter.categories.begin(), filter.categories.end());
                std::string completion = categoryCompletion(first);
                // If the query is already that completion, it falls through to unfolding or a
                // beep, so repeated Tab does nothing new.
                if (completion != query_) return changeQuery(std::move(completion));
            }
        }
    }
    const ItemRow* item = row->kind.itemRow();
    // A family row unfolds into its members.
    if (item && !item->familyMembers.empty()) return unfold(*row);
    beep();
}

// Escape leaves a pushed mode first, then clears a non-empty query if the setting asks for it, and
// only then closes.
void PaletteSession::escape() {
    if (!stack_.empty()) return popFrame();
    if (engine_->settings().palette.escClearsFirst && !query_.empty()) return changeQuery("");
    close();
}

// The panel opens only for an enabled row that has at least one action, and starts with an empty
// query.
void PaletteSession::openActions() {
    const SessionFacts facts = makeFacts();
    const std::optional<RowModel> row = selectedRow();
    if (!row || behavior(*row, facts).disabledReason || panelActions(*row, facts).empty()) return beep();
    push(SessionMode::actions(*row), "", std::nullopt);
}

// In actions mode the keys act on the row the panel was opened for, not on a selection inside the
// panel.
std::optional<RowModel> PaletteSession::targetRow() const {
    if (const auto* actions = mode_.as<SessionMode::ActionsCase>()) return actions->row;
    return selectedRow();
}

// Adds the row's item to the favorites or removes it if it is already there.
void PaletteSession::toggleFavorite() {
    const std::optional<RowModel> row = targetRow();
    if (!row) return beep();
    std::optional<ItemRef> ref;
    // Run-again rows for a slot have no item to mark, and beep below like rows with no item.
    if (const ItemRow* item = row->kind.itemRow())
        ref = item->ref;
    else if (const auto* again = row->kind.as<RowKind::RunAgainCase>();
             again && again->lastRun.request.ref.kind() != ItemRef::Kind::slot)
        ref = again->lastRun.request.ref;
    if (!ref) return beep();
    // The find-then-erase keeps one entry per item even if toggled repeatedly.
    updateLibrary([&](Library& library) {
        const auto found = std::find(library.favorites.begin(), library.favorites.end(), *ref);
        if (found != library.favorites.end())
            library.favorites.erase(found);
        else
            library.favorites.push_back(*ref);
    });
}

// Copies the text for the target row; nothing is copied once the presenter is gone.
void PaletteSession::copyRow() {
    const std::optional<RowModel> row = targetRow();
    if (!row) return beep();
    if (auto presenter = presenter_.lock()) presenter->perform(PaletteEffect::copyToPasteboard(copyText(*row)));
}

// Command-backspace clears a slot when one is in view; otherwise it empties the query.
void PaletteSession::commandBackspace() {
    if (mode_.kind() == SessionMode::Kind::slotManager) return runSlotKey(SlotAction::clear);
    // The actions panel of a slot row clears that slot too.
    if (const auto* actions = mode_.as<SessionMode::ActionsCase>();
        actions && actions->row.kind.kind() == RowKind::Kind::slot)
        return runSlotKey(SlotAction::clear);
    // With an empty query there is nothing to clear, and nothing to beep at.
    if (!query_.empty()) changeQuery("");
}

// Runs a slot action on the slot selected in the manager or on the slot an actions panel was
// opened for.
void PaletteSession::runSlotKey(SlotAction action) {
    std::optional<std::int64_t> index;
    if (mode_.kind() == SessionMode::Kind::slotManager)
        if (const std::optional<RowModel> row = selectedRow())
            if (const auto* slot = row->kind.as<RowKind::SlotCase>()) index = slot->slot;
    // The actions panel is used only when the manager gave no slot.
    if (!index)
        if (const auto* actions = mode_.as<SessionMode::ActionsCase>())
            if (const auto* slot = actions->row.kind.as<RowKind::SlotCase>()) index = slot->slot;
    if (!index) return beep();
    const SessionFacts facts = makeFacts();
    // Clearing a known-empty slot, or acting while the track gate is set, beeps; the slot viewer
    // gate blocks bypass and editor but not clear.
    if (facts.trackGateReason || facts.layout.isKnownEmpty(*index) ||
        (action != SlotAction::clear && facts.slotViewerGateReason))
        return beep();
    // The actions frame is popped before the action runs, so the result shows in the mode beneath.
    if (mode_.kind() == SessionMode::Kind::actions) popFrame();
    runSlotAction(action, *index);
}

}  // namespace vexmoor
