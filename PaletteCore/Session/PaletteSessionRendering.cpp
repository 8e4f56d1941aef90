/*
 * Turns the session's sections, mode and live context into the PaletteViewState the view draws.
 * makeState first repairs the selected row ID, then builds one SessionFacts snapshot. That
 * snapshot feeds each row's behaviour, its rendering and the footer hints, which are built only
 * for the selected row. The header mode, the placeholder and the entry title are chosen by
 * visiting mode_. Subtitles, details and shortcuts come from engine data such as menu paths, the
 * plug-in and command lookup, macros and chains. makeState writes selectedRowID_, so calling it
 * can change the session's selection.
 */
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteCore/Session/RowBehaviors.hpp"
#include "PaletteCore/Session/SessionText.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

using Style = FooterHint::Style;

// The separator goes only between parts when text has been written already, so {"", "a"} with " ·
// " gives just "a".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text.append(separator);
        text.append(part);
    }
    return text;
}

// Only copy, favorite and the three slot actions have a shortcut glyph; every other action shows
// none.
std::optional<std::string> panelShortcut(PanelAction action) {
    switch (action) {
        case PanelAction::copy:
            return PaletteKey::of(PaletteKey::Kind::copyRow).glyph();
        case PanelAction::favorite:
            return PaletteKey::of(PaletteKey::Kind::toggleFavorite).glyph();
        case PanelAction::slotEditor:
            return PaletteKey::of(PaletteKey::Kind::commandE).glyph();
        case PanelAction::slotBypass:
            return PaletteKey::of(PaletteKey::Kind::commandB).glyph();
        case PanelAction::slotClear:
            return PaletteKey::of(PaletteKey::Kind::commandBackspace).glyph();
        default:
            return std::nullopt;
    }
}

// The footer's text for a palette key it always names.
std::string keysOf(PaletteKey key) { return key.glyph().value_or(""); }
// A key with no glyph gives an empty string rather than leaving the hint out.
std::string keysOf(PaletteKey::Kind kind) { return keysOf(PaletteKey::of(kind)); }

// The plain search mode is the root, so it is the only mode whose footer offers no Back hint.
bool isPlainSearch(const SessionMode& mode) {
    const auto* search = mode.as<SessionMode::SearchCase>();
    return search && search->flavor == QueryFlavor::plain();
}

}  // namespace

PaletteViewState PaletteSession::makeState() {
    std::vector<SectionModel> sections = displayedSections();

    // Repair the selection: a row that is no longer shown gives way to the
    // first stored row, so the warning row is chosen only when alone.
    const auto isShown = [&](const std::string& id) {
        // Checks the displayed sections, which can hold rows that are not in the stored sections.
        for (const SectionModel& section : sections)
            for (const RowModel& row : section.rows)
                if (row.id == id) return true;
        return false;
    };
    if (!selectedRowID_ || !isShown(*selectedRowID_)) {
        selectedRowID_.reset();
        for (const SectionModel& section : sections_)
            if (!section.rows.empty()) {
                selectedRowID_ = section.rows.front().id;
                break;
            }
        // The displayed sections are used only when every stored section is empty.
        if (!selectedRowID_)
            for (const SectionModel& section : sections)
                if (!section.rows.empty()) {
                    selectedRowID_ = section.rows.front().id;
                    break;
                }
    }

    const SessionFacts facts = makeFacts();
    const auto& favoriteList = engine_->library().favorites;
    // Favorites are put in a set once, so each row's favorite check is a lookup instead of a list
    // scan.
    const std::unordered_set<ItemRef> favorites(favoriteList.begin(), favoriteList.end());
    std::vector<FooterHint> footer;
    std::vector<PaletteSection> rendered;
    rendered.reserve(sections.size());
    for (const SectionModel& section : sections) {
        PaletteSection out{.id = section.id, .title = section.title};
        out.rows.reserve(section.rows.size());
        for (const RowModel& row : section.rows) {
            const RowBehavior rowBehavior = behavior(row, facts);
            // Footer hints are built only for the selected row, so the footer is empty when
            // nothing is selected.
            if (selectedRowID_ && row.id == *selectedRowID_) footer = footerHints(row, rowBehavior, facts);
            out.rows.push_back(render(row, rowBehavior, facts, favorites));
        }
        rendered.push_back(std::move(out));
    }
    return {.mode = paletteMode(),
            .contextBar = contextBar(),
            .query = query_,
            .queryRevision = queryRevision_,
            .placeholder = placeholder(),
            .sections = std::move(rendered),
            .selectedRowID = selectedRowID_,
            .footer = std::move(footer),
            .progress = progress(),
            .isPinned = isPinned_};
}

// A disabled row shows its reason on Return and no other key hints except Back. An enabled row
// lists Return, the modified Returns, Tab, the slot keys and Actions, as each applies.
std::vector<FooterHint> PaletteSession::footerHints(const RowModel& row, const RowBehavior& rowBehavior,
                                                    const SessionFacts& facts) {
    using Kind = PaletteKey::Kind;
    const std::string enter = keysOf(PaletteKey::enter());
    std::vector<FooterHint> hints;
    if (rowBehavior.disabledReason) {
        hints.push_back({enter, *rowBehavior.disabledReason, Style::disabled});
    } else {
        if (rowBehavior.enter)
            hints.push_back({enter, rowBehavior.enter->label, rowBehavior.enter->style});
        else if (rowBehavior.enterUnavailableReason)
            hints.push_back({enter, *rowBehavior.enterUnavailableReason, Style::disabled});
        // Pointers to the behaviour's optionals let one loop emit the Option, Shift and
        // Option-Shift hints in that order without copying them.
        const std::pair<KeyModifiers, const std::optional<KeyBehavior>*> modified[] = {
            {KeyModifiers::option(), &rowBehavior.option},
            {KeyModifiers::shift(), &rowBehavior.shift},
            {KeyModifiers::option() | KeyModifiers::shift(), &rowBehavior.optionShift}};
        for (const auto& [modifiers, key] : modified)
            if (*key) hints.push_back({keysOf(PaletteKey::enter(modifiers)), (*key)->label, (*key)->style});
        if (const ItemRow* item = row.kind.itemRow(); item && !item->familyMembers.empty())
            hints.push_back({keysOf(Kind::tab), L("Show all"), Style::normal});
        // In the slot manager, Bypass and Editor need the slot viewer to be ungated, while Remove
        // is offered for any slot not known to be empty.
        if (mode_.kind() == SessionMode::Kind::slotManager)
            if (const auto* slot = row.kind.as<RowKind::SlotCase>(); slot && !facts.layout.isKnownEmpty(slot->slot)) {
                if (!facts.slotViewerGateReason) {
                    hints.push_back({keysOf(Kind::commandB), L("Bypass"), Style::normal});
                    hints.push_back({keysOf(Kind::commandE), L("Editor"), Style::normal});
                }
                hints.push_back({keysOf(Kind::commandBackspace), L("Remove"), Style::destructive});
            }
        // The Actions hint is shown only when the panel would have at least one action for this
        // row.
        if (!panelActions(row, facts).empty()) hints.push_back({keysOf(Kind::actions), L("Actions"), Style::normal});
    }
    // Back is added after every other hint, even on disabled rows, in every mode other than plain
    // search.
    if (!isPlainSearch(mode_)) hints.push_back({keysOf(Kind::escape), L("Back"), Style::normal});
    return hints;
}

// Starts from the row model's own fields, and then each row kind overrides the fields it computes
// from live data.
PaletteRow PaletteSession::render(const RowModel& row, const RowBehavior& rowBehavior, const SessionFacts& facts,
                                  const std::unordered_set<ItemRef>& favorites) {
    PaletteRow out{.id = row.id,
                   .icon = row.icon,
                   .title = row.title,
                   .highlights = row.highlights,
                   .subtitle = row.subtitle,
                   .detail = row.detail,
                   .isLearned = row.isLearned,
                   .disabledReason = rowBehavior.disabledReason};
    std::visit(
        Overloaded{
            [&](const RowKind::ItemCase& c) {
                const ItemRow& item = c.item;
                out.subtitle = subtitle(item);
                out.detail = detail(item);
                if (const CommandKey* key = item.ref.commandKey()) out.shortcut = shortcutText(*key);
                out.isFavorite = favorites.contains(item.ref);
                // A dimmed row is always marked unavailable; otherwise the mark needs the row to
                // accept late availability and the engine's disabled set to be reliable and to
                // contain the item.
                if (row.isDimmed ||
                    (row.acceptsLateAvailability && availabilityReliable_ && availabilityDisabled_.contains(item.ref)))
                    out.unavailableReason = L("Not available now · ↩ sends anyway");
            },
            [&](const RowKind::RunAgainCase& c) {
                const ItemRef& ref = c.lastRun.request.ref;
                out.isFavorite = favorites.contains(ref);
                if (const CommandKey* key = ref.commandKey()) {
                    out.subtitle = key->category;
                    out.shortcut = shortcutText(*key);
                }
            },
            [&](const RowKind::SlotCase& c) {
                // Unknown occupancy leaves the stored subtitle, detail and icon untouched.
                const SlotLayout::Occupancy occupancy = facts.layout.occupancy(c.slot);
                switch (occupancy.kind) {
                    case SlotLayout::Occupancy::Kind::empty:
                        out.detail = L("Empty");
                        break;
                    case SlotLayout::Occupancy::Kind::occupied:
                        out.subtitle = slotSubtitle(occupancy.state);
                        out.detail = occupancy.state.pluginName;
                        out.icon = PaletteRow::Icon::slot;
                        break;
                    case SlotLayout::Occupancy::Kind::unknown:
                        break;
                }
            },
            [&](const RowKind::ClearSlotCase& c) {
                out.title = RowBehaviors::slotCommandTitle(SlotAction::clear, c.slot, facts);
            },
            [&](const RowKind::SlotCommandCase& c) {
                out.title = RowBehaviors::slotCommandTitle(c.action, c.slot, facts);
                if (const auto occupant = facts.layout.occupant(c.slot)) out.detail = occupant->pluginName;
            },
            [&](const RowKind::PanelActionCase& c) {
                out.shortcut = panelShortcut(c.action);
                const auto* panel = mode_.as<SessionMode::ActionsCase>();
                if (!panel) return;
                // As the panel's behaviour titles it.
                std::optional<ItemRef> ref;
                if (const ItemRow* item = panel->row.kind.itemRow()) ref = item->ref;
                if (const auto* again = panel->row.kind.as<RowKind::RunAgainCase>())
                    if (again->lastRun.request.ref.kind() != ItemRef::Kind::slot) ref = again->lastRun.request.ref;
                const auto& list = engine_->library().favorites;
                const bool isFavorite = ref && std::find(list.begin(), list.end(), *ref) != list.end();
                const ItemRow* item = panel->row.kind.itemRow();
                const bool isChain = item && item->kind.tag() == SearchItem::Kind::Case::chain;
                out.title = SessionText::panelTitle(c.action, isFavorite, isChain);
            },
            [&](const RowKind::EntryCase&) {
                out.title = entryTitle();
                // The recorded-step count appears only in naming mode and only while the engine
                // reports a recording in progress.
                if (mode_.kind() == SessionMode::Kind::naming)
                    if (const auto& steps = engine_->recordingSteps())
                        out.subtitle = L(plural(steps->size(), "%d step recorded", "%d steps recorded"), steps->size());
            },
            [&](const auto&) {},
        },
        row.kind.value());
    return out;
}

PaletteMode PaletteSession::paletteMode() const {
    return std::visit(Overloaded{
                          [](const SessionMode::SearchCase&) { return PaletteMode::search(); },
                          [](const SessionMode::SlotPickerCase& c) {
                              return PaletteMode::slotPicker(L("Insert %@ into…", c.target.item.title));
                          },
                          [](const SessionMode::SlotManagerCase&) { return PaletteMode::slotManager(); },
                          [](const SessionMode::ActionsCase& c) { return PaletteMode::actions(c.row.title); },
                          [](const SessionMode::InputCase& c) {
                              const std::string& title = c.purpose.item.title;
                              return PaletteMode::naming(c.purpose.kind == InputPurpose::Kind::alias
                                                             ? L("New alias for %@", title)
                                                             : L("Run %@ how many times?", title));
                          },
                          [](const SessionMode::NamingCase&) { return PaletteMode::naming(L("Name the macro")); },
                      },
                      mode_.value());
}

std::string PaletteSession::placeholder() const {
    return std::visit(
        Overloaded{
            [](const SessionMode::SearchCase& c) {
                switch (c.flavor.kind) {
                    case QueryFlavor::Kind::slot:
                        // A slot number of zero selects the instrument-slot wording instead of a
                        // numbered slot.
                        return c.flavor.number != 0 ? L("Search a plug-in for slot %d", c.flavor.number)
                                                    : L("Search an instrument for the instrument slot");
                    case QueryFlavor::Kind::replacing:
                        return c.flavor.number != 0 ? L("Search a replacement for slot %d", c.flavor.number)
                                                    : L("Search a replacement instrument");
                    case QueryFlavor::Kind::plain:
                    case QueryFlavor::Kind::times:
                        break;
                }
                return L("Search commands, plug-ins and macros");
            },
            [](const SessionMode::SlotPickerCase&) { return L("Type a slot number"); },
            [](const SessionMode::SlotManagerCase&) { return L("Filter slots by number or name"); },
            [](const SessionMode::ActionsCase&) { return L("Filter actions"); },
            [](const SessionMode::InputCase& c) {
                return c.purpose.kind == InputPurpose::Kind::alias ? L("Alias") : L("Number of times");
            },
            [](const SessionMode::NamingCase&) { return L("Macro name"); },
        },
        mode_.value());
}

std::string PaletteSession::entryTitle() const {
    // In alias input the trimmed text is the title, so "  foo " shows as "foo". In times input the
    // title is a run phrase when runCount accepts the text, and a question otherwise.
    const std::string text(unicode::trimmedHorizontalWhitespace(query_));
    if (const auto* input = mode_.as<SessionMode::InputCase>()) {
        const std::string& title = input->purpose.item.title;
        if (input->purpose.kind == InputPurpose::Kind::alias)
            return text.empty() ? L("New alias for %@", title) : text;
        if (const auto count = RowBehaviors::runCount(text))
            return L(plural(*count, "Run %@ %d time", "Run %@ %d times"), title, *count);
        return L("Run %@ how many times?", title);
    }
    if (mode_.kind() == SessionMode::Kind::naming && text.empty()) return L("Name the macro");
    return text;
}

// With step 2 of 5, the line reads the sequence title, then "2/5", then the stop hint.
std::optional<std::string> PaletteSession::progress() const {
    const auto sequence = engine_->sequence();
    if (!sequence) return std::nullopt;
    return L("%@ · %d/%d · ⌘. Stop", sequence->title, sequence->step, sequence->total);
}

ContextBar PaletteSession::contextBar() const {
    ContextBar bar;
    // A track without a name leaves the track fields unset.
    if (liveContext_.track && !liveContext_.track->name.empty()) {
        bar.trackName = liveContext_.track->name;
        bar.trackColor = liveContext_.track->color;
        bar.trackUncertain = SessionFacts::isTrackUncertain(liveContext_);
    }
    // Selection and window text are filled only when the live context reports the host application
    // frontmost.
    if (liveContext_.isCubaseFrontmost) {
        bar.selection = SessionText::selection(liveContext_.selection);
        bar.window = SessionText::window(liveContext_.window);
    }
    bar.isCubaseRecording = liveContext_.transport && liveContext_.transport->isRecording;
    bar.isRecordingMacro = engine_->recordingSteps().has_value();
    const ConnectionState connection = engine_->status().connection;
    // The warning chip appears for every connection state except connected.
    if (connection != ConnectionState::connected) bar.warning = SessionText::warningChip(connection);
    return bar;
}

std::optional<std::string> PaletteSession::subtitle(const ItemRow& item) const {
    switch (item.kind.tag()) {
        case SearchItem::Kind::Case::command: {
            if (!item.category) return std::nullopt;
            // Menu paths are added only when the setting is on and the row is not a family. For
            // category "Edit" and path {"Edit","Undo"}, the subtitle reads "Edit · Edit › Undo".
            if (engine_->settings().palette.showMenuPaths && item.familyMembers.empty())
                if (const CommandKey* key = item.ref.commandKey()) {
                    const auto& paths = engine_->menuPaths();
                    const auto found = paths.find(*key);
                    if (found != paths.end() && !found->second.empty())
                        return *item.category + " · " + joined(found->second, " › ");
                }
            return item.category;
        }
        case SearchItem::Kind::Case::plugin:
            return item.kind.as<SearchItem::Kind::PluginCase>()->isInstrument ? L("Instrument") : L("Effect");
        case SearchItem::Kind::Case::app:
            return L("Vexmoor");
        case SearchItem::Kind::Case::userMacro:
            return L("Macro");
        case SearchItem::Kind::Case::chain:
            return L("Chain");
    }
    return std::nullopt;
}

std::optional<std::string> PaletteSession::detail(const ItemRow& item) {
    // A family label takes priority over every other kind of detail.
    if (item.familyLabel) return item.familyLabel;
    const auto* command = item.kind.as<SearchItem::Kind::CommandCase>();
    if (command && command->kind == CommandKind::processPlugin)
        if (const CommandKey* key = item.ref.commandKey()) {
            // The name of a process-plug-in command is its plug-in's uid.
            const auto& plugins = lookup().plugins;
            // The command name is uppercased before the lookup; a uid that is not found gives no
            // detail.
            const auto found = plugins.find(unicode::uppercased(key->name));
            if (found == plugins.end()) return std::nullopt;
            return found->second.vendor;
        }
    if (const auto* plugin = item.ref.as<ItemRef::PluginRef>()) {
        const auto& plugins = lookup().plugins;
        const auto found = plugins.find(plugin->uid);
        if (found == plugins.end()) return std::nullopt;
        return pluginDetail(found->second);
    }
    if (const auto* macro = item.ref.as<ItemRef::MacroRef>()) {
        for (const UserMacro& candidate : engine_->macros())
            if (candidate.id == macro->id)
                return L(plural(candidate.steps.size(), "%d step", "%d steps"), candidate.steps.size());
        return std::nullopt;
    }
    if (const auto* chain = item.ref.as<ItemRef::ChainRef>()) {
        for (const PluginChain& candidate : engine_->chains())
            if (candidate.id == chain->id)
                return L(plural(candidate.uids.size(), "%d plug-in", "%d plug-ins"), candidate.uids.size());
        return std::nullopt;
    }
    return std::nullopt;
}

// "fx" and "instrument" subcategories are dropped regardless of case, and the first original one
// is kept only when all were dropped. So {"Fx","Reverb"} with no vendor in VST3 gives "Reverb ·
// VST3", and {"Fx"} gives "Fx · VST3". Any format other than VST3 is labelled VST2.
std::string PaletteSession::pluginDetail(const Plugin& plugin) {
    std::vector<std::string> categories;
    for (const std::string& sub : plugin.subCategories) {
        const std::string lower = unicode::lowercased(sub);
        if (lower != "fx" && lower != "instrument") categories.push_back(sub);
    }
    std::optional<std::string> category;
    if (!categories.empty())
        category = joined(categories, "/");
    else if (!plugin.subCategories.empty())
        category = plugin.subCategories.front();
    std::vector<std::string> parts;
    if (!plugin.vendor.empty()) parts.push_back(plugin.vendor);
    if (category && !category->empty()) parts.push_back(*category);
    parts.emplace_back(plugin.format == PluginFormat::vst3 ? "VST3" : "VST2");
    return joined(parts, " · ");
}

std::optional<std::string> PaletteSession::shortcutText(const CommandKey& key) {
    // Shortcuts are hidden when the setting is off, and also for commands absent from the lookup.
    if (!engine_->settings().palette.showShortcuts) return std::nullopt;
    const auto& commands = lookup().commands;
    const auto found = commands.find(key);
    if (found == commands.end()) return std::nullopt;
    return ShortcutFormatter::summary(found->second.keys);
}

std::optional<std::string> PaletteSession::slotSubtitle(const SlotState& slot) {
    std::vector<std::string> parts;
    if (!slot.vendor.empty()) parts.push_back(slot.vendor);
    // The flags are compared with true or false explicitly, so an unknown state adds nothing to
    // the subtitle.
    if (slot.isBypassed == true) parts.push_back(L("Bypassed"));
    if (slot.isOn == false) parts.push_back(L("Off"));
    if (slot.isEditorOpen == true) parts.push_back(L("Editor open"));
    if (parts.empty()) return std::nullopt;
    return joined(parts, " · ");
}

}  // namespace vexmoor
