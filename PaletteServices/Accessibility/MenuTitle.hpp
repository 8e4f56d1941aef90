#pragma once

#include <string>
#include <string_view>

namespace vexmoor::MenuTitle {

// The one form in which menu titles are compared: the text before the
// first tab (the shortcut Cubase shows behind it goes), trimmed, without
// trailing ellipses ("…" or "..."), insensitive to case, diacritics and
// character width, inner white space collapsed to one space. A leading or
// inner ellipsis stays. May be empty. Thread safe.
std::string normalized(std::string_view title);

}  // namespace vexmoor::MenuTitle
