/*
 * Turns macro steps and plug-in placements into what the macro editor's rows and placement picker
 * show. of takes the title and missing flag from MacroValidation and the symbol and subtitle from
 * the directory, chosen by the step's alternative. PlacementChoices maps a placement and an
 * instrument flag to the list of choices, the selected one and the stepper state. picking and
 * withSlot turn the user's choice or slot back into a placement. placementWithoutSlot and
 * currentSlot settle where slotless kinds stand.
 */
#include "Vexmoor/Settings/MacroStepPresentation.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/ItemDirectory.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"

#include <algorithm>

namespace vexmoor {

MacroStepPresentation MacroStepPresentation::of(const MacroStep& step, const ItemDirectory& directory) {
    MacroStepPresentation shown;
    shown.title = MacroValidation::title(step, directory);
    shown.isMissing = MacroValidation::isMissing(step, directory);
    // An item step is shown as the directory shows its reference.
    if (const auto* item = std::get_if<MacroStep::Item>(&step.value)) {
        shown.symbol = directory.symbol(item->ref);
        shown.subtitle = directory.subtitle(item->ref);
    } else if (const auto* plugin = std::get_if<MacroStep::InsertPlugin>(&step.value)) {
        // An insertion step is shown as its plug-in would be, through a plug-in reference built
        // from the uid.
        const ItemRef ref = ItemRef::plugin(plugin->uid);
        shown.symbol = directory.symbol(ref);
        shown.subtitle = directory.subtitle(ref);
    } else if (std::holds_alternative<MacroStep::Slot>(step.value)) {
        shown.symbol = "rectangle.stack";
        shown.subtitle = L("Slot action");
    } else {
        // The only alternative left is a wait step.
        shown.symbol = "timer";
        shown.subtitle = L("Starts after the previous step is done");
    }
    // Set last, so a missing step's subtitle replaces whatever its kind gave.
    if (shown.isMissing) shown.subtitle = L("No longer exists");
    return shown;
}

std::string MacroStepPresentation::timesLabel(std::int64_t times) { return L("× %ld", times); }
std::string MacroStepPresentation::waitLabel(std::int64_t milliseconds) { return L("%ld ms", milliseconds); }
std::string MacroStepPresentation::slotLabel(std::int64_t slot) {
    return slot == 0 ? L("Instrument") : L("Slot %ld", slot);
}
std::int64_t MacroStepPresentation::slotActionMaximum(std::int64_t insertSlotCount) {
    // Keeps the stepper's range non-empty: with no insert slots it still reaches slot 1.
    return std::max<std::int64_t>(insertSlotCount, 1);
}

std::string MacroStepPresentation::actionName(SlotAction action) {
    switch (action) {
        case SlotAction::toggleBypass: return L("Bypass on/off");
        case SlotAction::toggleOn: return L("Activate on/off");
        case SlotAction::toggleEditor: return L("Open/close editor");
        case SlotAction::clear: return L("Clear slot");
    }
    return {};
}

namespace {
bool placementWithoutSlot(const PluginPlacement& placement) {
    // These two kinds carry no slot number that the picker uses.
    return placement.kind == PluginPlacement::Kind::afterLast || placement.kind == PluginPlacement::Kind::firstGap;
}
}  // namespace

bool PlacementChoices::usesInstrumentList(const PluginPlacement& placement, bool isInstrument) {
    // An instrument gets the short list when its placement is slotless or targets slot 0.
    return isInstrument && (placementWithoutSlot(placement) || placement.slotNumber == 0);
}

std::vector<PlacementChoices::Option> PlacementChoices::options(const PluginPlacement& placement, bool isInstrument) {
    if (usesInstrumentList(placement, isInstrument))
        return {{Choice::slot, L("In the instrument slot")}, {Choice::replace, L("Replacing the instrument")}};
    return {{Choice::afterLast, L("After the last used slot")},
            {Choice::firstGap, L("In the first empty slot")},
            {Choice::slot, L("In an empty slot")},
            {Choice::replace, L("Replacing a slot")}};
}

std::int64_t PlacementChoices::currentSlot(const PluginPlacement& placement, bool isInstrument) {
    // A slotless placement starts a slot choice on 0 for an instrument and on 1 otherwise. Another
    // plug-in on slot 0 or below is moved up to 1.
    if (placementWithoutSlot(placement)) return isInstrument ? 0 : 1;
    if (isInstrument && placement.slotNumber == 0) return 0;
    return std::max<std::int64_t>(placement.slotNumber, 1);
}

PlacementChoices::Choice PlacementChoices::selected(const PluginPlacement& placement, bool isInstrument) {
    switch (placement.kind) {
        case PluginPlacement::Kind::ifEmpty: return Choice::slot;
        case PluginPlacement::Kind::replace: return Choice::replace;
        // The short list offers no slotless choices, so an instrument with a slotless kind shows
        // the slot choice as selected.
        case PluginPlacement::Kind::afterLast: return isInstrument ? Choice::slot : Choice::afterLast;
        case PluginPlacement::Kind::firstGap: return isInstrument ? Choice::slot : Choice::firstGap;
    }
    return Choice::afterLast;
}

PluginPlacement PlacementChoices::picking(Choice choice, const PluginPlacement& placement, bool isInstrument) {
    switch (choice) {
        case Choice::afterLast: return PluginPlacement::afterLast();
        case Choice::firstGap: return PluginPlacement::firstGap();
        // The slot choices keep the current slot, e.g. switching an effect from afterLast to
        // replace gives replace(1).
        case Choice::slot: return PluginPlacement::ifEmpty(currentSlot(placement, isInstrument));
        case Choice::replace: return PluginPlacement::replace(currentSlot(placement, isInstrument));
    }
    return placement;
}

bool PlacementChoices::showsStepper(const PluginPlacement& placement, bool isInstrument) {
    if (placementWithoutSlot(placement)) return false;
    // There is no stepper for a slotless placement or for an instrument in slot 0.
    return !(isInstrument && placement.slotNumber == 0);
}

std::int64_t PlacementChoices::stepperMaximum(std::int64_t slotCount) { return std::max<std::int64_t>(slotCount, 1); }

PluginPlacement PlacementChoices::withSlot(const PluginPlacement& placement, std::int64_t slot) {
    // Slotless kinds come back unchanged, and the slot is not clamped here.
    if (placement.kind == PluginPlacement::Kind::replace) return PluginPlacement::replace(slot);
    if (placement.kind == PluginPlacement::Kind::ifEmpty) return PluginPlacement::ifEmpty(slot);
    return placement;
}

}  // namespace vexmoor
