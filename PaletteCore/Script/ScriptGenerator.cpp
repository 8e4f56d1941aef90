/*
 * Builds the MIDI Remote script from a template. `generate` first checks the template's
 * placeholder and its PROTO and SCRIPT_REV lines, the catalog hash and the command ids, and throws
 * a Failure before any output is built if one fails. It then turns the commands into a table
 * indexed by id with the hidden ids removed, picks the hot set and fingerprints it, writes the
 * configuration block, and puts that block where the placeholder was. The helpers share nothing
 * but their arguments. The block is built by hand, so each line keeps the exact layout the engine
 * reads back.
 */
#include "PaletteCore/Script/ScriptGenerator.hpp"

#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace vexmoor {
namespace {

using Failure = ScriptGenerator::Failure;

// Dense by id: entry i is the command of id i, or nullptr for a gap or a
// hidden command.
using CommandTable = std::vector<const CommandKey*>;

// Twenty-four characters hold any 64-bit value in decimal (at most 20 with the sign), so
// `to_chars` cannot run out of room and its error code is not checked.
void appendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Every unit below U+0020 or above U+007E is escaped, so the literal is
// plain ASCII and valid both as JSON and as JavaScript (U+2028 and U+2029
// included, which older JavaScript takes as line ends inside a string).
void appendJavaScriptString(std::string& out, std::string_view text) {
    const auto appendUnit = [&out](char32_t unit) {
        static constexpr char digits[] = "0123456789abcdef";
        const char escaped[6] = {'\\',
                                 'u',
                                 digits[(unit >> 12) & 0xF],
                                 digits[(unit >> 8) & 0xF],
                                 digits[(unit >> 4) & 0xF],
                                 digits[unit & 0xF]};
        out.append(escaped, sizeof escaped);
    };
    out += '"';
    // Printable ASCII other than the quote and the backslash is copied a byte at a time. Any other
    // byte, including every lead byte of a multi-byte sequence, goes through `decodeScalar`, which
    // has to move `pos` past the sequence or the loop never ends.
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const char32_t scalar = unicode::decodeScalar(text, pos);
        switch (scalar) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // Worked example of a surrogate pair: U+1F600 minus 0x10000 is 0xF600. Shifting
                // right by 10 gives 0x3D, so the high unit is 0xD83D; the low 10 bits are 0x200,
                // so the low unit is 0xDE00.
                if (scalar >= 0x10000) {
                    appendUnit(0xD800 + ((scalar - 0x10000) >> 10));
                    appendUnit(0xDC00 + ((scalar - 0x10000) & 0x3FF));
                } else {
                    appendUnit(scalar);
                }
        }
    }
    out += '"';
}

// Needs exactly `length` characters, all hex digits in either case. An empty string or a
// nine-digit hash fails.
bool isGeneratorHex(std::string_view text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The length of the line terminator at `pos`, or 0: LF, VT, FF, CR, CR LF,
// NEL, LS and PS, as the engine's read-back splits lines.
std::size_t terminatorLength(std::string_view text, std::size_t pos) {
    // The caller must pass `pos` below `text.size()`. CR LF counts as one terminator of length 2,
    // so no empty line is seen between the CR and the LF.
    const char c = text[pos];
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

void validate(std::string_view text) {
    const std::string_view placeholder = ScriptGenerator::placeholder;
    // The second search starts just past the first match, so the check passes only when the
    // placeholder occurs exactly once.
    const auto first = text.find(placeholder);
    if (first == std::string_view::npos || text.find(placeholder, first + placeholder.size()) != std::string_view::npos)
        throw Failure::templateMismatch("the template must contain " + std::string(placeholder) + " exactly once");

    const std::string protoLine = "var PROTO = " + std::to_string(ScriptProtocol::proto);
    const std::string revisionLine = "var SCRIPT_REV = " + std::to_string(ScriptProtocol::scriptRev);
    bool hasProto = false;
    bool hasRevision = false;
    std::size_t start = 0;
    // The loop runs up to and including `pos == text.size()`, where the end of the text counts as
    // a terminator of length 1, so a last line without a line end is still checked. For "x\r\ny",
    // the CR LF at 1 ends the line "x" and `start` moves to 3. At 4 the end of the text yields
    // "y", and `pos` becomes 5, which stops the loop.
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t terminator = pos < text.size() ? terminatorLength(text, pos) : 1;
        if (terminator == 0) {
            ++pos;
            continue;
        }
        // Whole lines, no trimming: "var PROTO = 2;" is not the declaration.
        const std::string_view line = text.substr(start, pos - start);
        hasProto = hasProto || line == protoLine;
        hasRevision = hasRevision || line == revisionLine;
        pos += terminator;
        start = pos;
    }
    if (!hasProto)
        throw Failure::templateMismatch("the template does not declare PROTO = " +
                                        std::to_string(ScriptProtocol::proto));
    if (!hasRevision)
        throw Failure::templateMismatch("the template does not declare SCRIPT_REV = " +
                                        std::to_string(ScriptProtocol::scriptRev));
}

// The table points into `commands`, so it must not outlive them. Negative and duplicate ids throw
// before hidden ids are removed, so a hidden duplicate still fails. Hidden ids that match no
// command are ignored.
CommandTable commandTable(const std::vector<Command>& commands, const std::unordered_set<std::int64_t>& hiddenIDs) {
    std::unordered_map<std::int64_t, const CommandKey*> byID;
    byID.reserve(commands.size());
    for (const Command& command : commands) {
        if (command.id < 0) throw Failure::negativeCommandID(command.id);
        if (!byID.emplace(command.id, &command.key).second) throw Failure::duplicateCommandID(command.id);
    }
    for (std::int64_t id : hiddenIDs) byID.erase(id);

    // With no command left, `maxId` stays -1 and the table is empty.
    std::int64_t maxId = -1;
    for (const auto& entry : byID) maxId = std::max(maxId, entry.first);
    if (maxId > ScriptProtocol::maxCommandIDs - 1) throw Failure::catalogTooLarge(maxId);

    CommandTable table(static_cast<std::size_t>(maxId + 1), nullptr);
    for (const auto& [id, key] : byID) table[static_cast<std::size_t>(id)] = key;
    return table;
}

// False for ids out of range, for gaps and for hidden commands.
bool contains(const CommandTable& table, std::int64_t id) {
    return id >= 0 && id < static_cast<std::int64_t>(table.size()) && table[static_cast<std::size_t>(id)];
}

std::vector<std::int64_t> hotSet(const CommandTable& table, const std::vector<std::int64_t>& candidates,
                                 ScriptGenerator::Options options) {
    // The budget minus the sensors, and minus the slot viewers when they are on: 90 without them,
    // 39 with them.
    const std::int64_t limit = ScriptGenerator::contextBindingBudget - ScriptGenerator::sensorBindingCount -
                               (options.slotViewers ? ScriptGenerator::slotViewerBindingCount : 0);
    std::vector<std::int64_t> hot;
    const auto& pinned = ScriptGenerator::pinnedHotCommands();
    // Pinned commands are found by key anywhere in the table and come first, in id order, whether
    // or not they are among the candidates.
    for (std::size_t id = 0; id < table.size(); ++id)
        if (table[id] && std::find(pinned.begin(), pinned.end(), *table[id]) != pinned.end())
            hot.push_back(static_cast<std::int64_t>(id));

    std::size_t added = 0;
    // Candidates are taken in the order given. Those missing from the table or already in the list
    // are skipped, and at most `maxHotCommands` of them are added.
    for (std::int64_t id : candidates) {
        if (added == ScriptGenerator::maxHotCommands) break;
        if (!contains(table, id) || std::find(hot.begin(), hot.end(), id) != hot.end()) continue;
        hot.push_back(id);
        ++added;
    }
    // The cut happens before sorting, so it drops the candidates added last; the pinned commands
    // go only if they alone exceed the limit.
    if (static_cast<std::int64_t>(hot.size()) > limit) hot.resize(static_cast<std::size_t>(limit));
    std::sort(hot.begin(), hot.end());
    return hot;
}

// Same lines as the catalog fingerprint, over the hot commands only, with a
// last line for the slot viewers: either change needs Cubase to reload.
std::string fingerprint(const CommandTable& table, const std::vector<std::int64_t>& hot, bool slotViewers) {
    FNV1a32 hash;
    std::string line;
    // One line per hot id, in ascending order: id 7 in "Project" named "Select Track: Next" hashes
    // as "7\tProject\tSelect Track: Next\n".
    for (std::int64_t id : hot) {
        const CommandKey& key = *table[static_cast<std::size_t>(id)];
        line.clear();
        appendNumber(line, id);
        line += '\t';
        line += key.category;
        line += '\t';
        line += key.name;
        line += '\n';
        hash.combine(line);
    }
    if (slotViewers) hash.combine("slotViewers\n");
    char text[9];
    // `%08x` pads to eight lower-case digits; the buffer holds those and the terminating NUL.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash.state));
    return text;
}

// Changes only A to Z, so a hash accepted in either case is always written in lower case.
std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Written by hand, never by a JSON library: the engine finds the block and
// its members by their exact lines.
std::string configuration(const CommandTable& table, const std::vector<std::int64_t>& hot, std::string_view catalogHash,
                          std::string_view hotFingerprint, AppVariant variant, bool slotViewers) {
    // Only a reservation hint. It allows about 10 bytes of quotes and separators per present
    // command and 6 for "null" plus its separator; escaped text can still grow the string past it.
    std::size_t estimate = 256;
    for (const CommandKey* key : table) estimate += key ? key->category.size() + key->name.size() + 10 : 6;
    std::string out;
    out.reserve(estimate);

    out += "{\n\"hash\": ";
    appendJavaScriptString(out, lowercasedASCII(catalogHash));
    out += ",\n\"hotHash\": ";
    appendJavaScriptString(out, hotFingerprint);
    out += ",\n\"bankSize\": ";
    appendNumber(out, ScriptProtocol::bankSize);
    out += slotViewers ? ",\n\"slotViewers\": true" : ",\n\"slotViewers\": false";
    out += ",\n\"deviceName\": ";
    appendJavaScriptString(out, scriptDeviceName(variant));
    out += ",\n\"portName\": ";
    appendJavaScriptString(out, midiPortName(variant));
    out += ",\n\"hotIds\": [";
    for (std::size_t i = 0; i < hot.size(); ++i) {
        if (i > 0) out += ", ";
        appendNumber(out, hot[i]);
    }
    out += "],\n\"commands\": [";
    if (table.empty()) return out + "]\n}";
    // Gaps are written as null so that an entry's array position equals its id: with ids 0 and 2
    // present, the array holds 0's pair, null, then 2's pair.
    for (std::size_t id = 0; id < table.size(); ++id) {
        out += id == 0 ? "\n" : ",\n";
        if (const CommandKey* key = table[id]) {
            out += '[';
            appendJavaScriptString(out, key->category);
            out += ", ";
            appendJavaScriptString(out, key->name);
            out += ']';
        } else {
            out += "null";
        }
    }
    return out + "\n]\n}";
}

}  // namespace

// The array is built on the first call and the same object is returned after that.
const std::array<CommandKey, 2>& ScriptGenerator::pinnedHotCommands() {
    static const std::array<CommandKey, 2> pinned = {
        CommandKey{"Project", "Select Track: Next"},
        CommandKey{"Project", "Select Track: Prev"},
    };
    return pinned;
}

ScriptGenerator::Script ScriptGenerator::generate(std::string_view templateText, const std::vector<Command>& commands,
                                                  const std::unordered_set<std::int64_t>& hiddenIDs,
                                                  const std::vector<std::int64_t>& hotIDs, std::string_view catalogHash,
                                                  AppVariant variant, Options options) {
    // The checks run in this order, so for a bad template together with a bad hash, the template's
    // Failure is the one thrown.
    validate(templateText);
    if (!isGeneratorHex(catalogHash, 8)) throw Failure::invalidCatalogHash(std::string(catalogHash));
    const CommandTable table = commandTable(commands, hiddenIDs);

    Script script;
    script.maxId = static_cast<std::int64_t>(table.size()) - 1;
    script.hotIDs = hotSet(table, hotIDs, options);
    script.hotFingerprint = fingerprint(table, script.hotIDs, options.slotViewers);
    script.configJSON =
        configuration(table, script.hotIDs, catalogHash, script.hotFingerprint, variant, options.slotViewers);

    // `validate` has already ensured that the placeholder occurs exactly once, so `at` is never
    // npos here.
    const auto at = templateText.find(placeholder);
    script.text.reserve(templateText.size() + script.configJSON.size());
    script.text.append(templateText.substr(0, at));
    script.text.append(script.configJSON);
    script.text.append(templateText.substr(at + placeholder.size()));

    // Ids are visited in ascending order, so bank numbers never decrease and comparing with the
    // last one is enough to keep them distinct. Only present ids count: with a bank size of 128,
    // ids 3, 100 and 200 give banks 0 and 1.
    for (std::size_t id = 0; id < table.size(); ++id) {
        const auto bank = static_cast<std::int64_t>(id) / ScriptProtocol::bankSize;
        if (table[id] && (script.banks.empty() || script.banks.back() != bank)) script.banks.push_back(bank);
    }
    // This stays within `contextBindingBudget` because `hotSet` has already cut the hot ids to
    // what the budget leaves.
    script.contextBindingCount = sensorBindingCount + (options.slotViewers ? slotViewerBindingCount : 0) +
                                 static_cast<std::int64_t>(script.hotIDs.size());
    return script;
}

}  // namespace vexmoor
