#pragma once

#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/KeyCommandsDocument.hpp"

#include <string_view>

namespace vexmoor::KeyCommandsParser {

// Reads the bytes of "Key Commands.xml" in one streaming pass. Throws the
// stream's CatalogError unchanged (malformedXML, or unexpectedRoot when the
// root is not "KeyCommands"); content it does not recognise is skipped, so
// a well-formed file without the expected lists gives an empty document.
// Entries with a field over CubaseFiles::maxFieldBytes are skipped and
// counted in the document: a
// command, every command of a category whose name is too long, a macro
// whose name is, or one step of a macro. Pure: calls may run in parallel.
KeyCommandsDocument parse(std::string_view data);

}  // namespace vexmoor::KeyCommandsParser
