#pragma once

#include "PaletteServices/Accessibility/AXElement.hpp"
#include "PaletteServices/Accessibility/AXReadError.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// Attribute names of the Accessibility interface used here.
namespace AXAttribute {
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view enabled = "AXEnabled";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view main = "AXMain";
inline constexpr std::string_view mainWindow = "AXMainWindow";
inline constexpr std::string_view windows = "AXWindows";
inline constexpr std::string_view menuBar = "AXMenuBar";
}  // namespace AXAttribute

inline constexpr std::string_view axMenuRole = "AXMenu";

// The platform's Accessibility interface. Linux has none for the host:
// every copy fails with apiDisabled, and an application element is a name
// for the pid and nothing more.
AXCopyResult systemCopyAttributeValue(const AXElement& element, std::string_view attribute);
AXElement systemApplicationElement(std::int32_t pid);

struct AXTitledElement {
    std::string title;
    AXElement element;
};

// The one place that reads another application's interface: typed reads
// over a replaceable attribute copy, and the walks over menus and windows.
// Holds no state; every call blocks for as long as the messages take (at
// most about `timeout` each, on elements carrying it), so it is meant for a
// reader's queue, never the main thread. Nothing is cached or logged.
struct AXClient {
    using CopyAttributeValue = std::function<AXCopyResult(const AXElement&, std::string_view attribute)>;
    using ApplicationElement = std::function<AXElement(std::int32_t pid)>;
    using TitlePredicate = std::function<bool(std::string_view title)>;

    // Seconds; set as the messaging time-out of every element handed out.
    float timeout = 0;
    // Every read below goes through it, so a table can stand in for Cubase.
    CopyAttributeValue copyAttributeValue = systemCopyAttributeValue;
    // Makes the element of a whole application; sends no message.
    ApplicationElement applicationElement = systemApplicationElement;

    // Typed reads: the status when it is not success; noValue when the
    // value is missing or of another kind.
    AXResult<std::string> string(const AXElement& element, std::string_view attribute) const;
    AXResult<bool> boolean(const AXElement& element, std::string_view attribute) const;
    AXResult<AXElement> element(const AXElement& element, std::string_view attribute) const;
    // A value that is not a list of elements gives an empty list.
    AXResult<std::vector<AXElement>> elements(const AXElement& element, std::string_view attribute) const;
    AXResult<AXSize> size(const AXElement& element) const;

    // Follows `path` down from `root` (usually the menu bar) one child at
    // a time; nothing when a component has no child. An empty path is root.
    AXResult<std::optional<AXElement>> menuItem(const AXElement& root, const MenuPath& path) const;
    // One step: "Undo*" takes the first title that begins with "Undo"
    // (exact); any other component compares by MenuTitle::normalized.
    AXResult<std::optional<AXElement>> child(const AXElement& element, std::string_view component) const;
    // The first child whose title passes, looking through "AXMenu"
    // containers; a fatal status ends the search.
    AXResult<std::optional<AXElement>> firstChild(const AXElement& element, const TitlePredicate& accepts) const;
    // The titled items of a menu bar, in order.
    AXResult<std::vector<AXTitledElement>> topLevelMenus(const AXElement& menuBar) const;
    // Appends every leaf below `element` (an item at `maxDepth` counts as a
    // leaf), depth first, in menu order. Throws AXReadError on a fatal
    // status, leaving what was appended before.
    void walkMenu(const AXElement& element, const MenuPath& path, int depth, int maxDepth,
                  std::vector<MenuEntry>& entries) const;
    // The main window: "AXMainWindow" when it has a size, else the first of
    // "AXWindows" marked main with a size; nothing when none qualifies.
    AXResult<std::optional<AXElement>> mainWindow(const AXElement& application) const;
};

}  // namespace vexmoor
