#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace vexmoor {

// The palette title of a key command. Some Cubase commands only make sense
// inside their category (Nudge "Left", AddTrack "Audio"), so for a few
// categories the title leads with a short label of the category.
class CommandTitle {
public:
    CommandTitle() = delete;

    using LabelMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

    // "Label: name", unless the category has no label or the name already
    // holds every word of the label (ignoring case and punctuation, not
    // diacritics or plurals).
    static std::string make(std::string_view category, std::string_view readableName);

    // Category, compared exactly, to its label.
    static const LabelMap& categoryLabels();
};

}  // namespace vexmoor
