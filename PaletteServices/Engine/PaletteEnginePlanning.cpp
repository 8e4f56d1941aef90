/*
 * Turns an ExecutionRequest into an ExecutionPlan of script requests and waits, or refuses it with
 * a PlanFailure whose text names the item and, inside macros, the step number. makePlan handles
 * commands, plug-ins, chains, slots and macros. Macros are expanded by flatten into a Flattening,
 * which caps both the steps produced and the steps visited. The expansion is then repeated the
 * requested number of times and checked so that a dialog-opening command can only come last.
 * Helpers resolve command IDs through the loaded manifest, choose plug-in placements and keep
 * slots in the addressable range, and freeSlotShortage asks the script how many insert slots are
 * free.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

using Plan = ExecutionPlan;
using Step = ExecutionPlan::Step;

// A name ending in three ASCII dots or a single ellipsis character counts as opening a dialog.
bool opensDialog(std::string_view name) { return name.ends_with("...") || name.ends_with("…"); }

EngineFix macrosTab() { return EngineFix::openSettings(std::string(EngineMessages::macrosSettingsTab)); }

std::string couldNotRun(const std::string& title, const std::string& reason) {
    return L("Could not run %@: %@", title, reason);
}

// Slots travel in one data byte: anything outside 0...127 is refused here
// rather than by the encoder, whose complaint would name the wrong cause.
bool isAddressableSlot(std::int64_t slot) { return slot >= ScriptRequest::minSlot && slot <= ScriptRequest::maxSlot; }

// A slot outside the addressable range is reported with the same message as having no free slot.
PlanFailure slotOutOfReach(const std::string& title) {
    return PlanFailure(PaletteErrorCode::noFreeSlot,
                       couldNotRun(title, EngineMessages::describe(PaletteErrorCode::noFreeSlot).text));
}

void requireAddressable(const PluginPlacement& placement, const std::string& title) {
    if (const auto slot = placement.slot(); slot && !isAddressableSlot(*slot)) throw slotOutOfReach(title);
}

// Each toggle action becomes a slotSet on its parameter, and clear becomes pluginClear; every
// request carries the track guard.
ScriptRequest slotRequest(SlotAction action, std::int64_t slot, const std::string& guard) {
    using P = ScriptRequest::SlotParameter;
    using V = ScriptRequest::SlotValue;
    switch (action) {
        case SlotAction::toggleBypass:
            return ScriptRequest::slotSet(slot, P::bypass, V::toggle, guard);
        case SlotAction::toggleOn:
            return ScriptRequest::slotSet(slot, P::on, V::toggle, guard);
        case SlotAction::toggleEditor:
            return ScriptRequest::slotSet(slot, P::editor, V::toggle, guard);
        case SlotAction::clear:
            return ScriptRequest::pluginClear(slot, guard);
    }
    // Reached only for a value outside the listed enumerators, which is treated as clear.
    return ScriptRequest::pluginClear(slot, guard);
}

}  // namespace

// Expansion of one macro run: the budget counts every macro step visited,
// at every level and in every repetition, so nested macros whose steps add
// nothing still end the walk.
struct PaletteEngine::Flattening {
    // Both members are references, so a Flattening must not outlive the macro name and track guard
    // that makePlan passes in.
    const std::string& root;
    const std::optional<std::string>& trackGuard;
    std::vector<Step> steps;
    // Runs parallel to steps: each entry is the top-level macro step number that produced that
    // step, used in later messages.
    std::vector<std::int64_t> numbers;
    std::int64_t visited = 0;

    PlanFailure tooLarge() const {
        return PlanFailure(PaletteErrorCode::apiUnavailable, L("%@ runs more than %d steps.", root, Plan::maxSteps),
                           macrosTab());
    }
    const std::string& guard() const {
        // The guard is demanded only by steps that touch a track, so a macro made only of commands
        // and waits plans without a selected track.
        if (!trackGuard || trackGuard->empty())
            throw PlanFailure(PaletteErrorCode::noTrack, couldNotRun(root, L("Select a track first.")));
        return *trackGuard;
    }
    void append(Step step, std::int64_t number) {
        // Together with the visited count in flatten, this keeps one expansion within
        // Plan::maxSteps.
        if (static_cast<std::int64_t>(steps.size()) >= Plan::maxSteps) throw tooLarge();
        steps.push_back(std::move(step));
        numbers.push_back(number);
    }
};

// --- Requests for commands and plug-ins -----------------------------------------

PlanFailure PaletteEngine::refusedCommand(PaletteErrorCode code, const std::string& title,
                                          std::optional<std::int64_t> step) {
    const EngineMessage m = EngineMessages::describe(code);
    // With a step number the text reads as "Step n (title)"; without one it reads as "Could not
    // run" for the title.
    std::string text = step ? L("Step %d (%@): %@", *step, title, m.text) : couldNotRun(title, m.text);
    return PlanFailure(code, std::move(text), m.fix);
}

ScriptRequest PaletteEngine::runRequest(const CommandKey& key, const std::string& title,
                                        std::optional<std::int64_t> step) const {
    const bool isManager = key.category == "Devices" && key.name == "MIDI Remote Manager";
    // Hidden commands are refused with a pointer to the Commands settings, except MIDI Remote
    // Manager.
    if (!isManager && library().isHidden(ItemRef::command(key))) {
        const std::string hidden = L("It is hidden in Settings › Commands, so the script leaves it out.");
        throw PlanFailure(PaletteErrorCode::unknownId,
                          step ? L("Step %d (%@): %@", *step, title, hidden) : couldNotRun(title, hidden),
                          EngineFix::openSettings(std::string(EngineMessages::commandsSettingsTab)));
    }
    // Without a loaded manifest, or when the manifest has no ID for the key, the command counts as
    // unknown.
    const auto id = loadedManifest_ ? loadedManifest_->resolve(key) : std::nullopt;
    if (!id) throw refusedCommand(PaletteErrorCode::unknownId, title, step);
    const auto& loaded = storedStatus_.script.loaded;
    // A command the loaded script reported as failing to bind is refused before it is sent.
    if (loaded && std::ranges::find(loaded->bindErrors, *id) != loaded->bindErrors.end())
        throw refusedCommand(PaletteErrorCode::bindFailed, title, step);
    // The request carries the manifest hash along with the command ID.
    return ScriptRequest::run(*id, loadedManifest_->hash);
}

// A known instrument goes to the requested placement only if that placement names a slot, and
// otherwise to slot 0 if empty; other plug-ins use the request or the default target from the
// settings.
PluginPlacement PaletteEngine::placement(std::string_view uid, std::optional<PluginPlacement> requested) const {
    const Plugin* known = plugin(uid);
    if (known && known->isInstrument()) {
        if (requested && requested->slot()) return *requested;
        return PluginPlacement::ifEmpty(0);
    }
    if (requested) return *requested;
    return settings().plugins.defaultTarget == Settings::PluginTarget::firstGap ? PluginPlacement::firstGap()
                                                                                : PluginPlacement::afterLast();
}

std::optional<CommandKey> PaletteEngine::processPluginKey(std::string_view uid) const {
    const std::string upper = unicode::uppercased(uid);
    const CommandKey direct{.category = "Process Plug-in", .name = upper};
    // An exact uppercase key is tried first, then a case-insensitive scan of the catalog's Process
    // Plug-in commands.
    if (commandsByKey_.contains(direct)) return direct;
    for (const auto& command : catalog_->commands)
        if (command.key.category == "Process Plug-in" && unicode::uppercased(command.key.name) == upper)
            return command.key;
    return std::nullopt;
}

std::string PaletteEngine::pluginStepName(const std::string& uid, std::int64_t number) const {
    if (const Plugin* known = plugin(uid)) return known->name;
    // An unknown UID goes through under its own name while the catalog lists no plug-ins, but is
    // refused once it does.
    if (catalog_->plugins.empty()) return uid;
    throw PlanFailure(PaletteErrorCode::unknownId, L("Step %d: %@ no longer exists", number, uid), macrosTab());
}

// --- Plans -----------------------------------------------------------------------

ExecutionPlan PaletteEngine::makePlan(const ExecutionRequest& request, const std::string& title,
                                      const std::optional<std::string>& trackGuard) const {
    auto requireTrack = [&](const std::string& name) -> std::string {
        if (!trackGuard || trackGuard->empty())
            throw PlanFailure(PaletteErrorCode::noTrack, couldNotRun(name, L("Select a track first.")));
        return *trackGuard;
    };
    // Negative counts become 0; for a command, 0 yields a plan with no steps.
    const std::int64_t times = std::max<std::int64_t>(request.times, 0);
    const auto single = [&](ScriptRequest r, std::string stepTitle) {
        return Plan{.title = title,
                    .kind = Plan::Kind::single,
                    .steps = {Step{.action = std::move(r), .title = std::move(stepTitle)}}};
    };

    switch (request.ref.kind()) {
        case ItemRef::Kind::command: {
            const CommandKey& key = request.ref.as<ItemRef::CommandRef>()->key;
            // Only counts of two or more are refused; a dialog command still runs once.
            if (times >= 2 && opensDialog(key.name))
                throw PlanFailure(PaletteErrorCode::apiUnavailable,
                                  L("%@ opens a dialog, so it cannot run several times in a row.", title));
            const ScriptRequest r = runRequest(key, title, std::nullopt);
            // Separate requests, never one request with a count.
            return Plan{.title = title,
                        .kind = times >= 2 ? Plan::Kind::repeated : Plan::Kind::single,
                        .steps = std::vector<Step>(static_cast<std::size_t>(times), Step{.action = r, .title = title})};
        }
        case ItemRef::Kind::plugin: {
            const std::string& uid = request.ref.as<ItemRef::PluginRef>()->uid;
            // Processing audio runs the plug-in's Process Plug-in command, so it needs neither a
            // track guard nor a slot.
            if (request.processAudio) {
                const auto key = processPluginKey(uid);
                if (!key)
                    throw PlanFailure(PaletteErrorCode::pluginUnknown,
                                      L("%@ cannot process audio in this Cubase.", title));
                return single(runRequest(*key, title, std::nullopt), title);
            }
            const std::string guard = requireTrack(title);
            const PluginPlacement p = placement(uid, request.placement);
            requireAddressable(p, title);
            Plan plan = single(ScriptRequest::pluginSet(uid, p, guard), title);
            const auto& loaded = storedStatus_.script.loaded;
            // An editor is opened after the insert only when the setting asks for it and the
            // loaded script lists the "slotViewers" feature.
            plan.opensEditor =
                settings().plugins.openEditorAfterInsert && loaded && loaded->features.contains("slotViewers");
            return plan;
        }
        case ItemRef::Kind::chain: {
            const UUID id = request.ref.as<ItemRef::ChainRef>()->id;
            const auto& all = chains();
            const auto chain = std::ranges::find_if(all, [&](const PluginChain& c) { return c.id == id; });
            if (chain == all.end()) throw PlanFailure(PaletteErrorCode::unknownId, L("%@ no longer exists", title));
            if (chain->uids.empty())
                throw PlanFailure(PaletteErrorCode::apiUnavailable, L("%@ has no plug-ins.", chain->name));
            const std::string guard = requireTrack(chain->name);
            PluginPlacement base = PluginPlacement::afterLast();
            // The chain starts after the last plug-in unless the request names a slot.
            if (request.placement && request.placement->slot()) base = *request.placement;
            Plan plan{.title = chain->name, .kind = Plan::Kind::chain, .isSequential = true};
            for (std::size_t i = 0; i < chain->uids.size(); ++i) {
                const std::string& uid = chain->uids[i];
                const auto offset = static_cast<std::int64_t>(i);
                const std::string name = pluginStepName(uid, offset + 1);
                PluginPlacement p = base;
                // From a named slot the plug-ins fill consecutive slots: base 5 with three
                // plug-ins gives 5, then 6 and 7 if empty.
                if (base.slot() && i > 0) {
                    // Slots past the last addressable one exist nowhere.
                    if (base.slotNumber > ScriptRequest::maxSlot - offset) throw slotOutOfReach(chain->name);
                    p = PluginPlacement::ifEmpty(base.slotNumber + offset);
                }
                requireAddressable(p, chain->name);
                plan.steps.push_back(Step{.action = ScriptRequest::pluginSet(uid, p, guard), .title = name});
            }
            return plan;
        }
        case ItemRef::Kind::macro: {
            const UUID id = request.ref.as<ItemRef::MacroRef>()->id;
            const auto& all = macros();
            const auto macro = std::ranges::find_if(all, [&](const UserMacro& m) { return m.id == id; });
            if (macro == all.end()) throw PlanFailure(PaletteErrorCode::unknownId, L("%@ no longer exists", title));
            Flattening flattening{.root = macro->name, .trackGuard = trackGuard};
            // Depth 1, the root in the ancestor stack, and no inherited number, so top-level steps
            // are numbered by their own position.
            flatten(*macro, 1, {macro->id}, std::nullopt, flattening);
            if (flattening.steps.empty())
                throw PlanFailure(PaletteErrorCode::apiUnavailable, L("%@ has no steps.", macro->name));
            const auto count = static_cast<std::int64_t>(flattening.steps.size());
            // Dividing instead of multiplying keeps count × times from overflowing: 30 steps × 10
            // times is refused when maxSteps / 10 is below 30.
            if (times > 0 && count > Plan::maxSteps / times) throw flattening.tooLarge();
            Plan plan{.title = macro->name, .kind = Plan::Kind::macro};
            std::vector<std::int64_t> numbers;
            plan.steps.reserve(static_cast<std::size_t>(count * times));
            for (std::int64_t round = 0; round < times; ++round) {
                plan.steps.insert(plan.steps.end(), flattening.steps.begin(), flattening.steps.end());
                numbers.insert(numbers.end(), flattening.numbers.begin(), flattening.numbers.end());
            }
            // The check runs over all repetitions, so a dialog command that ends one round is
            // refused when another round follows it.
            checkDialogSteps(plan.steps, numbers);
            return plan;
        }
        case ItemRef::Kind::slot: {
            const auto& slot = *request.ref.as<ItemRef::SlotRef>();
            const std::string guard = requireTrack(title);
            if (!isAddressableSlot(slot.index)) throw slotOutOfReach(title);
            return single(slotRequest(slot.action, slot.index, guard), title);
        }
        case ItemRef::Kind::app:
            break;
    }
    // App actions are performed, never planned.
    throw PlanFailure(PaletteErrorCode::apiUnavailable, title);
}

// The stack is taken by value, so it holds only this branch's ancestors: a macro used twice side
// by side is fine, but one that reaches itself is refused.
void PaletteEngine::flatten(const UserMacro& macro, std::int64_t depth, std::vector<UUID> stack,
                            std::optional<std::int64_t> number, Flattening& into) const {
    for (std::size_t offset = 0; offset < macro.steps.size(); ++offset) {
        // Every step visited counts, including nested macro steps and each repetition, so deep
        // nesting that adds no steps still hits the cap.
        if (++into.visited > Plan::maxSteps) throw into.tooLarge();
        // Nested steps inherit their top-level step's number, so every message points at a step
        // the user can see in the macro.
        const std::int64_t n = number.value_or(static_cast<std::int64_t>(offset) + 1);
        const MacroStep& macroStep = macro.steps[offset];

        if (const auto* item = std::get_if<MacroStep::Item>(&macroStep.value)) {
            // A step's repeat count is forced into 1…Plan::maxStepTimes, so zero or negative
            // counts still run once.
            const std::int64_t t = std::clamp<std::int64_t>(item->times, 1, Plan::maxStepTimes);
            switch (item->ref.kind()) {
                case ItemRef::Kind::command: {
                    const CommandKey& key = item->ref.as<ItemRef::CommandRef>()->key;
                    const Command* cmd = command(key);
                    if (!cmd)
                        throw PlanFailure(PaletteErrorCode::unknownId, L("Step %d: %@ no longer exists", n, key.name),
                                          macrosTab());
                    const ScriptRequest r = runRequest(key, cmd->title, n);
                    for (std::int64_t i = 0; i < t; ++i) into.append(Step{.action = r, .title = cmd->title}, n);
                    break;
                }
                case ItemRef::Kind::plugin: {
                    const std::string& uid = item->ref.as<ItemRef::PluginRef>()->uid;
                    const PluginPlacement p = placement(uid, std::nullopt);
                    const std::string name = pluginStepName(uid, n);
                    const std::string& guard = into.guard();
                    requireAddressable(p, into.root);
                    into.append(Step{.action = ScriptRequest::pluginSet(uid, p, guard), .title = name}, n);
                    break;
                }
                case ItemRef::Kind::chain: {
                    const UUID id = item->ref.as<ItemRef::ChainRef>()->id;
                    const auto& all = chains();
                    const auto chain = std::ranges::find_if(all, [&](const PluginChain& c) { return c.id == id; });
                    if (chain == all.end())
                        throw PlanFailure(PaletteErrorCode::unknownId,
                                          L("Step %d: the chain it inserts no longer exists", n), macrosTab());
                    // Remembered so the chain's steps can be marked after they are appended.
                    const std::size_t start = into.steps.size();
                    for (const auto& uid : chain->uids) {
                        const std::string name = pluginStepName(uid, n);
                        const std::string& guard = into.guard();
                        into.append(Step{.action = ScriptRequest::pluginSet(uid, PluginPlacement::afterLast(), guard),
                                         .title = name},
                                    n);
                    }
                    // Every chain step is marked sequential, and the first one carries the chain's
                    // length as the free slots it needs; a chain of three gives 3 on its first
                    // step.
                    for (std::size_t i = start; i < into.steps.size(); ++i) into.steps[i].isSequential = true;
                    if (into.steps.size() > start)
                        into.steps[start].freeSlotsNeeded = static_cast<std::int64_t>(into.steps.size() - start);
                    break;
                }
                case ItemRef::Kind::macro: {
                    const UUID id = item->ref.as<ItemRef::MacroRef>()->id;
                    const auto& all = macros();
                    const auto nested = std::ranges::find_if(all, [&](const UserMacro& m) { return m.id == id; });
                    if (nested == all.end())
                        throw PlanFailure(PaletteErrorCode::unknownId,
                                          L("Step %d: the macro it runs no longer exists", n), macrosTab());
                    // A macro already on the ancestor path would expand forever.
                    if (std::ranges::find(stack, id) != stack.end())
                        throw PlanFailure(PaletteErrorCode::apiUnavailable,
                                          L("Step %d: %@ runs itself", n, nested->name), macrosTab());
                    // Checked before descending, so the deepest expansion reaches
                    // Plan::maxMacroDepth levels.
                    if (depth >= Plan::maxMacroDepth)
                        throw PlanFailure(PaletteErrorCode::apiUnavailable,
                                          L("Step %d: macros nest more than %d levels deep", n, Plan::maxMacroDepth),
                                          macrosTab());
                    std::vector<UUID> path = stack;
                    path.push_back(id);
                    // Each repetition expands the nested macro again and counts its steps again
                    // against the visited budget.
                    for (std::int64_t i = 0; i < t; ++i) flatten(*nested, depth + 1, path, n, into);
                    break;
                }
                case ItemRef::Kind::slot: {
                    const auto& slot = *item->ref.as<ItemRef::SlotRef>();
                    appendSlotStep(slot.action, slot.index, n, into);
                    break;
                }
                case ItemRef::Kind::app:
                    throw PlanFailure(PaletteErrorCode::apiUnavailable,
                                      L("Step %d: %@ cannot be part of a macro", n,
                                        SearchIndexFactory::title(item->ref.as<ItemRef::AppRef>()->action)),
                                      macrosTab());
            }
        } else if (const auto* insert = std::get_if<MacroStep::InsertPlugin>(&macroStep.value)) {
            PluginPlacement p = insert->placement;
            const Plugin* known = plugin(insert->uid);
            // As in placement, an instrument with no named slot goes to slot 0 if empty.
            if (known && known->isInstrument() && !p.slot()) p = PluginPlacement::ifEmpty(0);
            const std::string name = pluginStepName(insert->uid, n);
            const std::string& guard = into.guard();
            requireAddressable(p, into.root);
            into.append(Step{.action = ScriptRequest::pluginSet(insert->uid, p, guard), .title = name}, n);
        } else if (const auto* slot = std::get_if<MacroStep::Slot>(&macroStep.value)) {
            appendSlotStep(slot->action, slot->slot, n, into);
        } else if (const auto* wait = std::get_if<MacroStep::Wait>(&macroStep.value)) {
            // Waits are clamped to 0…Plan::maxWaitMilliseconds.
            const std::int64_t ms = std::clamp<std::int64_t>(wait->milliseconds, 0, Plan::maxWaitMilliseconds);
            into.append(Step{.action = Plan::Wait{ms}, .title = L("Wait")}, n);
        }
    }
}

void PaletteEngine::appendSlotStep(SlotAction action, std::int64_t slot, std::int64_t number, Flattening& into) const {
    const std::string& guard = into.guard();
    // The track guard is demanded before the slot range is checked, so a missing track is reported
    // first.
    if (!isAddressableSlot(slot)) throw slotOutOfReach(into.root);
    into.append(Step{.action = slotRequest(action, slot, guard), .title = slotTitle(action, slot)}, number);
}

void PaletteEngine::checkDialogSteps(const std::vector<ExecutionPlan::Step>& steps,
                                     const std::vector<std::int64_t>& numbers) const {
    // The manifest is needed to map command IDs back to names, and one step has nothing after it.
    if (!loadedManifest_ || steps.size() < 2) return;
    // The last step is never checked, since a dialog command may end the plan.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const ScriptRequest* request = steps[i].request();
        const auto* run = request ? request->as<ScriptRequest::Run>() : nullptr;
        if (!run) continue;
        const CommandKey* key = loadedManifest_->key(run->commandID);
        if (key && opensDialog(key->name))
            throw PlanFailure(
                PaletteErrorCode::apiUnavailable,
                L("Step %d: %@ opens a dialog, so it can only be the last step", numbers[i], steps[i].title),
                macrosTab());
    }
}

std::string PaletteEngine::slotTitle(SlotAction action, std::int64_t slot) {
    switch (action) {
        case SlotAction::toggleBypass:
            return L("Bypass Slot %d", slot);
        case SlotAction::toggleOn:
            return L("Turn Slot %d On or Off", slot);
        case SlotAction::toggleEditor:
            return L("Open or Close the Editor of Slot %d", slot);
        case SlotAction::clear:
            return L("Clear Slot %d", slot);
    }
    // Reached only for a value outside the listed enumerators, which is titled as clear.
    return L("Clear Slot %d", slot);
}

// --- Free insert slots -----------------------------------------------------------

Task<std::optional<std::string>> PaletteEngine::freeSlotShortage(std::int64_t count, PluginPlacement placement) {
    // The lambda captures nothing and takes its inputs as parameters, so they live in the
    // coroutine frame rather than in a lambda object that is gone once freeSlotShortage returns.
    auto check = [](Task<std::vector<ScriptSlotList::Slot>> fetching, std::int64_t count,
                    PluginPlacement placement) -> Task<std::optional<std::string>> {
        std::vector<ScriptSlotList::Slot> slots;
        try {
            slots = co_await std::move(fetching);
        } catch (const PaletteError&) {
            // An unanswered slot query does not hold the run up.
            co_return std::nullopt;
        }
        // A result of zero or below means the slots suffice, and no message is produced.
        const std::int64_t missing = missingInsertSlots(slots, count, placement);
        if (missing <= 0) co_return std::nullopt;
        // The message is singular or plural by count: missing 2 gives "Needs 2 more free slots".
        co_return L(plural(missing, "Needs %d more free slot", "Needs %d more free slots"), missing);
    };
    return check(fetchSlots(), count, placement);
}

}  // namespace vexmoor
