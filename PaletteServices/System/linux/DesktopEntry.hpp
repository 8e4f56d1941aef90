#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The few rules of the freedesktop.org Desktop Entry format that an
// autostart entry needs.
namespace vexmoor::DesktopEntry {

// One argument of an Exec key as it is written in the file: in double
// quotes, with '"', '`', '$' and '\' escaped by the quoting rule, then every
// backslash doubled by the string rule, and '%' written "%%" so it is no
// field code. None for text with a control character, which no value can
// carry.
std::optional<std::string> execArgument(std::string_view argument);

// The keys and raw values of the "[Desktop Entry]" group; later duplicates
// win. Comments, blank lines and other groups are skipped.
std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text);

}  // namespace vexmoor::DesktopEntry
