#pragma once

#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Protocol/ScriptMessage.hpp"

// A decoded script message written back as the JSON object the script
// sent, for the diagnostics: the type under "t", the script's own wire keys
// beside it, absent fields left out (never null), the hello's features
// sorted. An error carries the code text as received, known or not.
namespace vexmoor::ScriptMessageJSON {

JSONValue value(const ScriptMessage& message);

}  // namespace vexmoor::ScriptMessageJSON
