/*
 * Reads and writes the text form of a menu snapshot, and compares two snapshots by path. Parsing
 * splits the text into non-empty lines at any Unicode line break, keeps only lines that start with
 * one of the two markers, and splits the rest of each line on the path separator. Writing joins
 * each path back together, puts the marker in front and ends the line with a line feed. Comparison
 * builds one map per snapshot from joined path to enabled state, keyed in canonical Unicode order
 * so that equivalent spellings meet, then lists added, removed and changed items sorted by path.
 */
#include "PaletteServices/Diagnostics/MenuSnapshot.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <map>

namespace vexmoor {
namespace {

// Both markers are four bytes long, and fromText relies on this by cutting enabledMarker.size()
// bytes whichever marker the line had.
constexpr std::string_view enabledMarker = "[x] ";
constexpr std::string_view disabledMarker = "[ ] ";

// The length of the line break at `pos`, 0 when there is none: LF, VT, FF,
// CR or CR LF, NEL (U+0085), LS (U+2028), PS (U+2029).
std::size_t lineBreakLength(std::string_view text, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // A CR followed by an LF is one two-byte break, so "a\r\nb" gives the lines a and b with no
    // empty line between them; a lone CR, including one at the very end, is one byte.
    if (byte == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    if (byte == '\n' || byte == '\v' || byte == '\f') return 1;
    // The multi-byte breaks are matched by their UTF-8 byte sequences; a truncated sequence at the
    // end of the text does not match and stays part of the title.
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// Scans byte by byte and cuts at each break; a run of breaks adds nothing, because a piece is
// pushed only when pos > start. For example, "\n[x] A\n\n[ ] B" gives two lines. The views point
// into `text`, which must outlive them.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = lineBreakLength(text, pos)) {
            if (pos > start) lines.push_back(text.substr(start, pos - start));
            pos += length;
            start = pos;
        } else {
            ++pos;
        }
    }
    // The last line needs no break after it.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every piece between separators; the empty text is one empty title.
MenuPath splitPath(std::string_view text) {
    MenuPath path;
    // Separators are found from left to right without overlap: "A > B" gives {"A", "B"}, and "A >
    // > B" gives an empty middle title.
    for (std::size_t start = 0;;) {
        const std::size_t found = text.find(MenuSnapshot::pathSeparator, start);
        if (found == std::string_view::npos) {
            path.emplace_back(text.substr(start));
            return path;
        }
        path.emplace_back(text.substr(start, found - start));
        start = found + MenuSnapshot::pathSeparator.size();
    }
}

// Reverses splitPath for titles that hold no separator; an empty path gives an empty string.
std::string joinedPath(const MenuPath& path) {
    std::string joined;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) joined += MenuSnapshot::pathSeparator;
        joined += path[i];
    }
    return joined;
}

// Canonically equivalent paths are one key; the later entry wins.
using StatesByPath = std::map<std::string, bool, unicode::CanonicalLess>;

StatesByPath statesByPath(const MenuSnapshot& snapshot) {
    StatesByPath states;
    // insert_or_assign lets a later entry overwrite the state of an earlier, equivalent key, while
    // the stored key keeps the first entry's spelling.
    for (const MenuEntry& entry : snapshot.entries) states.insert_or_assign(joinedPath(entry.path), entry.isEnabled);
    return states;
}

}  // namespace

MenuSnapshot MenuSnapshot::fromText(std::string_view text) {
    MenuSnapshot snapshot;
    for (std::string_view line : nonEmptyLines(text)) {
        bool isEnabled = false;
        // The marker is four ASCII bytes, dropped as such: a title that
        // starts with a combining mark keeps it.
        if (line.starts_with(enabledMarker))
            isEnabled = true;
        else if (!line.starts_with(disabledMarker))
            continue;
        // Cutting enabledMarker.size() bytes works for either marker because both have the same
        // length; an empty rest gives a path of one empty title.
        snapshot.entries.push_back({.path = splitPath(line.substr(enabledMarker.size())), .isEnabled = isEnabled});
    }
    return snapshot;
}

std::string MenuSnapshot::text() const {
    std::string out;
    for (const MenuEntry& entry : entries) {
        // Every entry ends with a line feed, so an empty snapshot gives an empty string, and
        // fromText(text()) gives back the entries when each path has at least one title and no
        // title holds the separator or a line break.
        out += entry.isEnabled ? enabledMarker : disabledMarker;
        out += joinedPath(entry.path);
        out += '\n';
    }
    return out;
}

// Both maps use canonical ordering, so a path from `after` is looked up in `before` by equivalence
// and not by exact bytes.
std::vector<MenuStateChange> MenuSnapshot::changes(const MenuSnapshot& older, const MenuSnapshot& newer) {
    const StatesByPath before = statesByPath(older);
    const StatesByPath after = statesByPath(newer);
    std::vector<MenuStateChange> changes;
    // Example: before {A: true, B: false} and after {B: true, C: false} give B (false to true) and
    // C (absent to false), then A (true to absent) from the second loop.
    for (const auto& [path, state] : after) {
        const auto found = before.find(path);
        if (found == before.end())
            changes.push_back({.path = path, .after = state});
        else if (found->second != state)
            changes.push_back({.path = path, .before = found->second, .after = state});
    }
    for (const auto& [path, state] : before)
        if (!after.contains(path)) changes.push_back({.path = path, .before = state});
    // The two loops append in separate runs, and this sort merges added, changed and removed items
    // into one path order.
    std::sort(changes.begin(), changes.end(),
              [](const MenuStateChange& a, const MenuStateChange& b) { return unicode::less(a.path, b.path); });
    return changes;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::MenuStateChange>::operator()(const vexmoor::MenuStateChange& change) const noexcept {
    // Hashes the same three fields that the defaulted equality compares.
    return vexmoor::hashFields(change.path, change.before, change.after);
}

std::size_t std::hash<vexmoor::MenuSnapshot>::operator()(const vexmoor::MenuSnapshot& snapshot) const noexcept {
    std::size_t seed = 0;
    // Mixes in the entry count first, then each entry's path and enabled flag in menu order.
    vexmoor::hashCombine(seed, snapshot.entries.size());
    for (const vexmoor::MenuEntry& entry : snapshot.entries) {
        vexmoor::hashField(seed, entry.path);
        vexmoor::hashField(seed, entry.isEnabled);
    }
    return seed;
}
