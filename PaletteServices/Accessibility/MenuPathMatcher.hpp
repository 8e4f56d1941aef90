#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include <map>
#include <string>
#include <vector>

namespace vexmoor::MenuPathMatcher {

// Menu paths under which the commands of one key-command category are
// expected, keyed by the category exactly as Cubase writes it.
using MenuHints = std::map<std::string, std::vector<MenuPath>>;

// Which command sits at which menu item after a full menu walk. A command
// is placed only when exactly one item under its category's hints carries
// its name or title, and no other command claims that item; there is no
// tie-break. The paths come back as walked (raw titles). Pure; any thread.
std::map<CommandKey, MenuPath> match(const std::vector<Command>& commands, const std::vector<MenuPath>& menuPaths,
                                     const MenuHints& hints);

}  // namespace vexmoor::MenuPathMatcher
