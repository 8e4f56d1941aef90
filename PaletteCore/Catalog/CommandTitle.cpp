/*
 * Makes a palette title that leads with a short category label, unless the name already says it.
 * Both label and name are lower-cased and cut into words at grapheme boundaries. The words are
 * then compared as sets, with order and repeats ignored.
 */
#include "PaletteCore/Catalog/CommandTitle.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <vector>

namespace vexmoor {
namespace {

bool isLetterOrNumber(std::string_view character) {
    std::size_t pos = 0;
    // Only the first scalar of a grapheme is tested, so a letter carrying combining marks still
    // counts as a letter.
    const char32_t first = unicode::decodeScalar(character, pos);
    return unicode::isAlphabetic(first) || unicode::isNumeric(first);
}

// Lower-cased pieces between characters that are neither letters nor
// numbers; no camel-case or letter/digit splitting.
std::vector<std::string> words(std::string_view text) {
    const std::string lowered = unicode::lowercased(text);
    std::vector<std::string> out;
    std::string word;
    unicode::GraphemeCursor cursor(lowered);
    unicode::Grapheme g;
    while (cursor.next(g)) {
        if (isLetterOrNumber(g.text)) {
            word.append(g.text);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    // Flushes the word at the end of the text, which no separator follows.
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

}  // namespace

std::string CommandTitle::make(std::string_view category, std::string_view readableName) {
    // The transparent hash lets the string_view be looked up without building a string.
    const auto label = categoryLabels().find(category);
    if (label == categoryLabels().end()) return std::string(readableName);
    const std::vector<std::string> labelWords = words(label->second);
    const std::vector<std::string> nameWords = words(readableName);
    // Example: category "AddTrack" with name "Add Audio Track" has both "add" and "track", so the
    // name stays as is. Name "Audio" becomes "Add Track: Audio".
    const bool named = std::all_of(labelWords.begin(), labelWords.end(), [&](const std::string& w) {
        return std::find(nameWords.begin(), nameWords.end(), w) != nameWords.end();
    });
    // A label with no letters or digits would make all_of true vacuously, so it is tested
    // separately and gives no prefix.
    if (labelWords.empty() || named) return std::string(readableName);
    return label->second + ": " + std::string(readableName);
}

const CommandTitle::LabelMap& CommandTitle::categoryLabels() {
    // A function-local static, built once on first use; C++ makes that initialisation thread-safe.
    static const LabelMap labels = {
        {"AddTrack", "Add Track"},
        {"Nudge", "Nudge"},
        {"Navigate", "Navigate"},
        {"Focus", "Focus"},
        {"Set Insert Length", "Insert Length"},
        {"Preset", "Preset"},
        {"Export", "Export"},
        {"Import", "Import"},
        {"Hitpoints", "Hitpoints"},
        {"Arranger", "Arranger"},
        {"Render in Place", "Render in Place"},
        {"Workspaces", "Workspace"},
        {"Devices", "Studio"},
        {"Windows", "Window"},
        {"Direct Offline Processing", "Direct Offline Processing"},
        {"HeadTracking", "Head Tracking"},
        {"VRPlayerRemote", "VR Player"},
        {"MediaList", "Media List"},
        {"MediaInspector", "Media Inspector"},
        {"Analyze", "Analyze"},
    };
    return labels;
}

}  // namespace vexmoor
