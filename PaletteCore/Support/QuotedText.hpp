#pragma once

#include <string>
#include <string_view>

namespace vexmoor {

// A text payload of an error's textual form: in double quotes, with quotes,
// backslashes and control characters escaped so that the form stays on one
// line, as in malformedXML(source: "Key Commands.xml", ...).
std::string quotedText(std::string_view text);

}  // namespace vexmoor
