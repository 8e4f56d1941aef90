#include "PaletteCore/CLI/CLICommands.hpp"

namespace vexmoor::CLIDate {

std::string string(Date date) { return formatISODate(date); }

std::optional<Date> date(std::string_view text) { return parseISODate(text); }

}  // namespace vexmoor::CLIDate
