#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/UserMacro.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class ItemDirectory;

// What one row of the macro editor shows of its step, and the limits of
// the row's controls. Pure; the widgets only draw it.
struct MacroStepPresentation {
    std::string symbol;
    std::string title;
    std::optional<std::string> subtitle;
    bool isMissing = false;

    static MacroStepPresentation of(const MacroStep& step, const ItemDirectory& directory);

    // "× %ld", "%ld ms", "Instrument" or "Slot %ld": the label of a value.
    static std::string timesLabel(std::int64_t times);
    static std::string waitLabel(std::int64_t milliseconds);
    static std::string slotLabel(std::int64_t slot);
    // The last slot a slot action's stepper reaches: slot 0 and 1 always.
    static std::int64_t slotActionMaximum(std::int64_t insertSlotCount);
    // The slot actions' names, in SlotAction order.
    static std::string actionName(SlotAction action);
};

// The choices of the plug-in placement picker. An instrument placed in the
// instrument slot gets the short list of two choices, any other plug-in or
// placement the long list of four.
struct PlacementChoices {
    enum class Choice { afterLast, firstGap, slot, replace };
    struct Option {
        Choice choice;
        std::string label;
        friend bool operator==(const Option&, const Option&) = default;
    };

    static bool usesInstrumentList(const PluginPlacement& placement, bool isInstrument);
    static std::vector<Option> options(const PluginPlacement& placement, bool isInstrument);
    // The slot a slot choice starts on and the stepper shows.
    static std::int64_t currentSlot(const PluginPlacement& placement, bool isInstrument);
    static Choice selected(const PluginPlacement& placement, bool isInstrument);
    static PluginPlacement picking(Choice choice, const PluginPlacement& placement, bool isInstrument);
    static bool showsStepper(const PluginPlacement& placement, bool isInstrument);
    static std::int64_t stepperMaximum(std::int64_t slotCount);
    // The same kind on another slot.
    static PluginPlacement withSlot(const PluginPlacement& placement, std::int64_t slot);
};

}  // namespace vexmoor
