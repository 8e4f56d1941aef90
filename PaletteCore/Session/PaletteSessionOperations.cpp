/*
 * Carries out the operations a palette row can trigger and the edits that follow them. perform is
 * the entry point: it visits the operation and sends it to pinned or detached execution, to macro
 * saving, to warning fixes, to actions-panel items or to input submission. Engine work that runs
 * on its own is spawned through awaitThen, which calls back only if the session still exists.
 * Library edits go through updateLibrary, whose result tells callers whether to pop frames or
 * remove rows. Unless the row keeps the palette open, most branches close the palette before
 * handing work to the engine.
 */
#include "PaletteCore/Session/PaletteSession.hpp"

#include "PaletteCore/Session/RowBehaviors.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// Awaits `work`, ignoring its answer and failure, then calls `then` on the
// session if it still exists.
template <class T, class Then>
Task<void> awaitThen(std::shared_ptr<PaletteEngineAPI> engine, Task<T> work, std::weak_ptr<PaletteSession> session,
                     Then then) {
    // Any exception from the work is swallowed so the continuation still runs; the work's result
    // is discarded either way.
    try {
        co_await std::move(work);
    } catch (...) {
    }
    // The engine pointer is held only while the work is awaited and is released before the
    // continuation runs.
    engine.reset();
    // Locking the weak pointer means a session destroyed during the await gets no callback at all.
    if (auto alive = session.lock()) then(*alive);
}

}  // namespace

// keepsOpen picks the path: Execute and RunAgain go to their pinned variants when it is set, and
// otherwise close the palette and then run detached.
void PaletteSession::perform(const RowOperation& operation, bool keepsOpen) {
    std::visit(Overloaded{
                   [&](const RowOperation::ExecuteCase& c) {
                       if (keepsOpen) return runPinned(c.request);
                       close();
                       runDetached(c.request);
                   },
                   [&](const RowOperation::RunAgainCase& c) {
                       if (keepsOpen) return runAgainPinned(c.lastRun);
                       close();
                       spawn(runAgainOperation(c.lastRun));
                   },
                   [&](const RowOperation::PerformCase& c) {
                       // Unless the row keeps the palette open, it is closed before the engine is
                       // asked to perform the action.
                       if (!keepsOpen) close();
                       engine_->perform(c.action);
                   },
                   [&](const RowOperation::StartRecordingCase&) {
                       if (!keepsOpen) close();
                       engine_->startMacroRecording();
                   },
                   [&](const RowOperation::NameMacroCase&) { push(SessionMode::naming(), "", std::nullopt); },
                   [&](const RowOperation::SaveMacroCase& c) { saveMacro(c.name); },
                   [&](const RowOperation::FixCase& c) { runFix(c.fix); },
                   [&](const RowOperation::SetQueryCase& c) { changeQuery(c.text); },
                   [&](const RowOperation::OpenSlotPickerCase& c) { enterSlotPicker(c.target); },
                   [&](const RowOperation::OpenPluginSearchCase& c) {
                       push(SessionMode::search(c.flavor), "", std::nullopt);
                   },
                   [&](const RowOperation::PanelCase& c) { performPanelAction(c.action); },
                   [&](const RowOperation::SubmitInputCase& c) { submitInput(c.purpose); },
               },
               operation.value());
}

// The recording is finished with the given name; a thrown error keeps the palette open, while a
// missing macro closes it and shows an error toast.
void PaletteSession::saveMacro(const std::string& name) {
    std::optional<UserMacro> macro;
    try {
        macro = engine_->finishMacroRecording(name);
    } catch (...) {
        // The engine has ended the recording already, so the palette stays
        // in the naming mode and another Return finds nothing recorded.
        return toast(Toast::sessionMacroID, Toast::Kind::error, L("Could not save the macro"));
    }
    // Closing happens before the nothing-recorded check, so that error toast appears with the
    // palette already closed.
    close();
    if (!macro) return toast(Toast::sessionMacroID, Toast::Kind::error, L("Nothing was recorded"));
    // The success toast is shown only when the settings enable success toasts; errors are always
    // reported.
    if (engine_->settings().toasts.success)
        toast(Toast::sessionMacroID, Toast::Kind::success, L("Saved the macro “%@”", name));
}

// Setup and regenerate fixes close the palette and hand off to the engine, while ping runs in the
// background and keeps the palette open.
void PaletteSession::runFix(WarningFix fix) {
    switch (fix) {
        case WarningFix::openSetup:
            close();
            engine_->perform(AppAction::showHelp);
            return;
        case WarningFix::regenerate:
            close();
            engine_->perform(AppAction::regenerate);
            return;
        case WarningFix::ping:
            // After the ping, the connection state is read again: connected clears the shown
            // warning, and any other state is stored as the warning before re-rendering.
            spawn(awaitThen(engine_, engine_->ping(), weak_from_this(), [](PaletteSession& session) {
                const ConnectionState state = session.engine_->status().connection;
                if (state == ConnectionState::connected)
                    session.shownWarning_.reset();
                else
                    session.shownWarning_ = state;
                session.render();
            }));
            return;
    }
}

// Acts only in actions mode, where the panel's row is the subject; in any other mode it returns
// silently.
void PaletteSession::performPanelAction(PanelAction action) {
    const auto* actions = mode_.as<SessionMode::ActionsCase>();
    if (!actions) return;
    // The row is copied into a local so that item and slot, which point into it, stay valid after
    // popFrame replaces the mode.
    const RowModel row = actions->row;
    const SessionFacts facts = makeFacts();
    const ItemRow* item = row.kind.itemRow();
    const auto* slot = row.kind.as<RowKind::SlotCase>();
    // Slot actions beep on a non-slot row; otherwise they close the panel first and then run
    // against the slot.
    const auto slotAction = [&](SlotAction a) {
        if (!slot) return beep();
        popFrame();
        runSlotAction(a, slot->slot);
    };
    switch (action) {
        case PanelAction::runTimes:
            if (!item) return beep();
            return push(SessionMode::input(InputPurpose::times(*item)), "", std::nullopt);
        case PanelAction::addAlias:
            if (!item) return beep();
            return push(SessionMode::input(InputPurpose::alias(*item)), "", std::nullopt);
        case PanelAction::copy:
            // If the presenter is gone nothing is copied, but the panel is still popped.
            if (auto presenter = presenter_.lock())
                presenter->perform(PaletteEffect::copyToPasteboard(copyText(row)));
            return popFrame();
        case PanelAction::hide: {
            if (!item) return beep();
            const ItemRef ref = item->ref;
            // Hiding adds the item once, because a duplicate entry is not pushed again.
            const bool saved = updateLibrary([&](Library& library) {
                const Library::HiddenEntry entry = Library::HiddenEntry::item(ref);
                if (std::find(library.hidden.begin(), library.hidden.end(), entry) == library.hidden.end())
                    library.hidden.push_back(entry);
            });
            popFrame();
            // A hide that was not saved leaves the rows where they are.
            if (!saved) return;
            // Every row with the same ref is removed from every section, not only the row the
            // panel was opened on.
            return removeRows([&](const RowModel& r) {
                const ItemRow* other = r.kind.itemRow();
                return other && other->ref == ref;
            });
        }
        case PanelAction::favorite:
            toggleFavorite();
            return popFrame();
        case PanelAction::insertIntoSlot: {
            if (!item) return beep();
            const ItemRow target = *item;
            popFrame();
            return enterSlotPicker(PickerTarget{.item = target});
        }
        case PanelAction::processAudio: {
            const auto* plugin = item ? item->kind.as<SearchItem::Kind::PluginCase>() : nullptr;
            // Processing audio needs an effect plug-in that the current facts allow; instruments
            // and other item kinds beep.
            if (!plugin || plugin->isInstrument || !facts.canProcessAudio(item->ref)) return beep();
            ExecutionRequest request{.ref = item->ref,
                                     .times = 1,
                                     .processAudio = true,
                                     .origin = ExecutionRequest::Origin::palette(item->query, facts.usageContext)};
            close();
            return runDetached(std::move(request));
        }
        case PanelAction::edit: {
            if (!item) return beep();
            const ItemRef ref = item->ref;
            close();
            return engine_->openSettings(ref);
        }
        case PanelAction::slotEditor:
            return slotAction(SlotAction::toggleEditor);
        case PanelAction::slotBypass:
            return slotAction(SlotAction::toggleBypass);
        case PanelAction::slotOn:
            return slotAction(SlotAction::toggleOn);
        case PanelAction::slotClear:
            return slotAction(SlotAction::clear);
    }
}

// Query text is trimmed of horizontal whitespace before it is used as an alias or parsed as a
// count.
void PaletteSession::submitInput(const InputPurpose& purpose) {
    const std::string text(unicode::trimmedHorizontalWhitespace(query_));
    switch (purpose.kind) {
        case InputPurpose::Kind::alias: {
            if (text.empty()) return beep();
            const ItemRef ref = purpose.item.ref;
            const bool saved = updateLibrary([&](Library& library) {
                // operator[] creates an empty alias list for a ref that has none yet.
                std::vector<std::string>& aliases = library.aliases[ref];
                if (std::find(aliases.begin(), aliases.end(), text) == aliases.end()) aliases.push_back(text);
            });
            // A refused alias stays typed beside the error, for another try.
            if (!saved) return;
            // Back past the actions panel to the listing it was opened on.
            popFrame();
            popFrame();
            return;
        }
        case InputPurpose::Kind::times: {
            // runCount returns nothing for text it cannot parse as a count, and that case beeps
            // without closing.
            const std::optional<std::int64_t> times = RowBehaviors::runCount(text);
            if (!times) return beep();
            const SessionFacts facts = makeFacts();
            ExecutionRequest request{
                .ref = purpose.item.ref,
                .times = *times,
                .processAudio = false,
                .origin = ExecutionRequest::Origin::palette(purpose.item.query, facts.usageContext)};
            close();
            runDetached(std::move(request));
            return;
        }
    }
}

// Replaces a family row with rows for its members, highlighted against the last search text.
// Members missing from the index are skipped. Only the first section holding the family row is
// changed. For example, if the family has three members and one is already shown in that section,
// the family row is replaced by the other two in the same place.
void PaletteSession::unfold(const RowModel& row) {
    const ItemRow* family = row.kind.itemRow();
    if (!family || family->familyMembers.empty()) return;
    const SearchIndex& index = engine_->searchIndex();
    const PreparedQuery prepared = index.prepare(lastSearchText_);
    std::vector<RowModel> built;
    for (const ItemRef& member : family->familyMembers) {
        const auto found = index.refIndex().find(member);
        if (found == index.refIndex().end()) continue;
        const SearchItem& item = index.items()[static_cast<std::size_t>(found->second)];
        built.push_back(RowModel{.id = member.storageKey(),
                                 .kind = RowKind::item(ItemRow{.ref = member,
                                                               .kind = item.kind,
                                                               .title = item.title,
                                                               .category = item.category,
                                                               .flavor = family->flavor,
                                                               .query = family->query}),
                                 .icon = icon(item.kind, false),
                                 .title = item.title,
                                 .highlights = index.highlights(found->second, prepared),
                                 .acceptsLateAvailability = true});
    }
    // If no member was found in the index, the family row stays and the user hears a beep.
    if (built.empty()) return beep();
    for (SectionModel& section : sections_) {
        const auto familyRow = std::find_if(section.rows.begin(), section.rows.end(),
                                            [&](const RowModel& r) { return r.id == row.id; });
        if (familyRow == section.rows.end()) continue;
        std::vector<RowModel> inserted;
        for (RowModel& member : built)
            if (std::none_of(section.rows.begin(), section.rows.end(),
                             [&](const RowModel& r) { return r.id == member.id; }))
                inserted.push_back(member);
        // erase returns the position of the removed row, so the members land exactly where the
        // family row stood and keep their order.
        const auto at = section.rows.erase(familyRow);
        section.rows.insert(at, inserted.begin(), inserted.end());
        // Selection moves to the first built member, which is in the section either as a new row
        // or as one that was already there.
        selectedRowID_ = built.front().id;
        return;
    }
}

// After rows are removed, empty sections are dropped. A selection that still exists is kept.
// Otherwise it falls to the first row of the first remaining section, then to the first displayed
// row, and is cleared if nothing is left.
void PaletteSession::removeRows(const std::function<bool(const RowModel&)>& matches) {
    for (SectionModel& section : sections_) std::erase_if(section.rows, matches);
    std::erase_if(sections_, [](const SectionModel& section) { return section.rows.empty(); });
    if (selectedRow()) return;
    if (!sections_.empty())
        selectedRowID_ = sections_.front().rows.front().id;
    else if (const std::vector<RowModel> rows = displayedRows(); !rows.empty())
        selectedRowID_ = rows.front().id;
    else
        selectedRowID_.reset();
}

// A track gate or a slot known to be empty always beeps; the slot-viewer gate blocks every action
// except clear.
void PaletteSession::runSlotAction(SlotAction action, std::int64_t slot) {
    const SessionFacts facts = makeFacts();
    if (facts.trackGateReason || facts.layout.isKnownEmpty(slot) ||
        (action != SlotAction::clear && facts.slotViewerGateReason))
        return beep();
    ExecutionRequest request{.ref = ItemRef::slot(action, slot),
                             .times = 1,
                             .processAudio = false,
                             .origin = ExecutionRequest::Origin::palette(std::nullopt, facts.usageContext)};
    // The opening ID is captured so the slot refresh runs only if the same opening of the palette
    // is still open when the run finishes.
    const std::int64_t opening = openingID_;
    spawn(awaitThen(engine_, engine_->run(std::move(request)), weak_from_this(), [opening](PaletteSession& session) {
        if (!session.isOpen_ || session.openingID_ != opening) return;
        session.refreshSlots();
    }));
}

// Returns false after showing an error toast when the engine throws; callers then leave their rows
// and frames as they are.
bool PaletteSession::updateLibrary(const std::function<void(Library&)>& edit) {
    try {
        engine_->updateLibrary(edit);
    } catch (...) {
        toast(Toast::sessionLibraryID, Toast::Kind::error, L("Could not save the library"));
        return false;
    }
    return true;
}

// Command refs copy as category and name joined by a slash, so a command with category "Edit" and
// name "Undo" copies as "Edit/Undo". Other items copy their title.
std::string PaletteSession::copyText(const RowModel& row) const {
    const auto commandText = [](const ItemRef& ref) -> std::optional<std::string> {
        if (const CommandKey* key = ref.commandKey()) return key->category + "/" + key->name;
        return std::nullopt;
    };
    if (const ItemRow* item = row.kind.itemRow()) return commandText(item->ref).value_or(item->title);
    if (const auto* again = row.kind.as<RowKind::RunAgainCase>())
        return commandText(again->lastRun.request.ref).value_or(again->lastRun.title);
    if (const auto* slot = row.kind.as<RowKind::SlotCase>()) {
        // Slot rows copy the name of the plug-in found in the slot by the live layout, and fall
        // back to the row title when the slot has no known occupant.
        const SlotLayout layout(liveContext_.slots, engine_->insertSlotCount());
        if (const std::optional<SlotState> occupant = layout.occupant(slot->slot)) return occupant->pluginName;
        return row.title;
    }
    if (const auto* stroke = row.kind.as<RowKind::FreeStrokeCase>()) return ShortcutFormatter::display(stroke->stroke);
    return row.title;
}

}  // namespace vexmoor
