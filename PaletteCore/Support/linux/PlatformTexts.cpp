#include "PaletteCore/Support/PlatformTexts.hpp"

#include <algorithm>
#include <array>

namespace vexmoor::PlatformTexts {
namespace {

// Linux words for texts that name macOS's places, products or keys. Keys of
// our own read as KeyText spells them: command is Ctrl, control Super,
// option Alt, Return Enter.
constexpr std::array<Entry, 35> linuxTexts{{
    {"%@ · %d/%d · ⌘. Stop",
     "%@ · %d/%d · Ctrl+. Stop"},
    {"A shortcut needs a modifier key such as ⌘ or ⌃.",
     "A shortcut needs a modifier key such as Ctrl or Super."},
    {"Accessibility: not granted",
     "Accessibility: not available on Linux"},
    {"Allow Vexmoor in System Settings › General › Login Items.",
     "Allow Vexmoor in your desktop's startup applications."},
    {"If it still fails, remove Vexmoor from the list in System Settings and add it again.",
     "If it still fails, quit Vexmoor and open it again."},
    {"Move Vexmoor to the Applications folder first.",
     "Install Vexmoor first: a copy run from its build folder does not open at login."},
    {"No favorites yet: ⌘D adds the selected row",
     "No favorites yet: Ctrl+D adds the selected row"},
    {"Not available now · ↩ sends anyway",
     "Not available now · Enter sends anyway"},
    {"Open Login Items Settings",
     "Open Autostart Folder"},
    {"Open System Settings",
     "Open Desktop Settings"},
    {"Picking a plug-in adds it to the favorites. ⌘D in the palette does the same.",
     "Picking a plug-in adds it to the favorites. Ctrl+D in the palette does the same."},
    {"Reading the signature failed with OSStatus %ld.",
     "Reading the signature failed with status %ld."},
    {"Show in Finder",
     "Show in File Manager"},
    {"Show the icon in the menu bar",
     "Show the icon in the system tray"},
    {"Shows whether Vexmoor has the Accessibility permission, the signature the permission is tied "
     "to, and Cubase's windows.",
     "Shows the program's path (Linux has no code signature) and whether Vexmoor can read Cubase's "
     "interface."},
    {"The palette ranks what you use in each context higher. Everything stays on this Mac.",
     "The palette ranks what you use in each context higher. Everything stays on this computer."},
    {"The profile holds the settings, favorites, hidden items, aliases, macros and chains, and "
     "optionally what the palette learned. Use it to move to another Mac or keep a backup.",
     "The profile holds the settings, favorites, hidden items, aliases, macros and chains, and "
     "optionally what the palette learned. Use it to move to another computer or keep a backup."},
    {"The script goes in Documents › Steinberg. macOS may ask whether Vexmoor can use the Documents "
     "folder: allow it.",
     "The script goes in Documents › Steinberg in your home folder."},
    {"The shortcut is taken in every app while Cubase runs. With another app in front, the selection, window "
     "and availability are unknown.",
     "The shortcut is taken in every app while Cubase runs."},
    {"The slot is occupied. Use ⇧↩ to replace its plug-in.",
     "The slot is occupied. Use Shift+Enter to replace its plug-in."},
    {"The terminal running vexmoor may not write to Documents: allow it in System Settings › Privacy "
     "& Security › Files and Folders, or open Vexmoor and install the script there.",
     "vexmoor may not write to Documents: check that the folder is yours and writable, or open "
     "Vexmoor and install the script there."},
    {"There is no snapshot called “%@”: take one with vexmoor diag snap.",
     "There is no readable snapshot called “%@”. Linux offers no Accessibility access to Cubase's menus, so none "
     "can be taken here."},
    {"To reach these settings without the icon, open Vexmoor again from Finder or Spotlight.",
     "To reach these settings without the icon, open Vexmoor again from your applications menu."},
    {"Vexmoor cannot write to Documents. Allow it in System Settings › Privacy & Security › Files and "
     "Folders.",
     "Vexmoor cannot write to Documents. Check that the folder is yours and writable."},
    {"Vexmoor cannot write to the Documents folder. Allow it in System Settings › Privacy & Security "
     "› Files and Folders.",
     "Vexmoor cannot write to the Documents folder. Check that the folder is yours and writable."},
    {"Vexmoor has no Accessibility permission: grant it in System Settings › Privacy & Security › "
     "Accessibility.",
     "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it."},
    {"Vexmoor is free and works on your Mac, without ads or tracking. If it saves you time in Cubase, "
     "you can support its development with whatever amount you like.",
     "Vexmoor is free and works on your computer, without ads or tracking. If it saves you time in "
     "Cubase, you can support its development with whatever amount you like."},
    {"Vexmoor may not write to Documents: allow it in System Settings › Privacy & Security › Files "
     "and Folders.",
     "Vexmoor may not write to Documents: check that the folder is yours and writable."},
    {"Vexmoor needs Accessibility access for this.",
     "This needs Accessibility access, which Linux does not offer."},
    {"Width: %ld points",
     "Width: %ld pixels"},
    {"macOS does not allow ⌥ as the only modifier. Add ⌘ or ⌃.",
     "Alt alone cannot make a shortcut. Add Ctrl or Super."},
    {"macOS does not allow ⌥⇧ as the only modifiers. Add ⌘ or ⌃.",
     "Alt and Shift alone cannot make a shortcut. Add Ctrl or Super."},
    {"macOS refused this shortcut (error %ld).",
     "The desktop refused this shortcut (error %ld)."},
    {"“.” is handy on keyboards where “/” needs ⇧, such as the Spanish one. At least one of the two "
     "stays on.",
     "“.” is handy on keyboards where “/” needs Shift, such as the Spanish one. At least one of the "
     "two stays on."},
    {"↩ inserts",
     "Enter inserts"},
}};

}  // namespace

std::span<const Entry> entries() { return linuxTexts; }

std::optional<std::string_view> replacement(std::string_view key) {
    const auto found = std::ranges::lower_bound(linuxTexts, key, {}, &Entry::key);
    if (found == linuxTexts.end() || found->key != key) return std::nullopt;
    return found->text;
}

}  // namespace vexmoor::PlatformTexts
