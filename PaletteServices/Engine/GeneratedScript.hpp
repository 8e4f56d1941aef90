#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteServices/Engine/CatalogTarget.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexmoor {

// The pure rules of writing the script, shared by the engine and the
// command-line tool's offline generator, so both write the same script and
// manifest for the same catalog, library and settings.
namespace GeneratedScript {

// What every manifest says of the script protocol.
inline constexpr std::int64_t manifestProto = 2;
inline constexpr std::int64_t manifestScriptRev = 3;
inline constexpr std::int64_t manifestBankSize = 128;
// The most learned items considered for the hot set.
inline constexpr std::size_t hotCandidateLimit = 200;

// The ids of the catalog commands the script leaves out: those the library
// hides (itself or its category), except "Devices"/"MIDI Remote Manager",
// which the engine needs in every script.
std::unordered_set<std::int64_t> hiddenCommandIDs(const Catalog& catalog, const Library& library);

// The learned commands still in the catalog, strongest first, as ids.
std::vector<std::int64_t> hotCommandIDs(const LearningModel& learning,
                                        const std::unordered_map<CommandKey, Command>& commandsByKey);

// The catalog's commands by key, the first of a repeated key winning.
std::unordered_map<CommandKey, Command> commandsByKey(const Catalog& catalog);

// id → key of every command not hidden, the first command of an id winning.
CommandIdMap visibleCommands(const Catalog& catalog, const std::unordered_set<std::int64_t>& hidden);

// The target's full version when known, else its major version in decimal.
std::string cubaseVersion(const CatalogTarget& target);

// The manifest of a script (or a catalog) over `commands`; its hash names
// the script.
CommandManifest manifest(CommandIdMap commands, const CatalogTarget& target, Date now);

// Whether the installed script no longer matches: none installed or no hash,
// another visible command set (hashes compared in lower case), a revision
// below 3 or none, or another slot-viewer option. Learned usage plays no part.
bool isOutdated(const std::optional<InstalledScript>& installed, const CommandIdMap& visible, bool slotViewers);

}  // namespace GeneratedScript

}  // namespace vexmoor
