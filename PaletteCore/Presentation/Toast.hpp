#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// A transient notice over Cubase. A toast shown while another with the same
// `id` is on screen replaces it in place.
struct Toast {
    enum class Kind { success, error, progress };

    // The ids the engine and the palette use.
    static constexpr std::string_view resultID = "result";      // the latest run's outcome
    static constexpr std::string_view sequenceID = "sequence";  // a running sequence's progress
    static constexpr std::string_view documentsID = "documents";  // documents refused at start
    static constexpr std::string_view controlSocketID = "controlSocket";  // the control socket refused at start
    static constexpr std::string_view sessionMacroID = "session.macro";
    static constexpr std::string_view sessionLibraryID = "session.library";

    std::string id;
    Kind kind = Kind::success;
    std::string text;
    // The title of its one button; no button without it.
    std::optional<std::string> actionTitle;

    friend bool operator==(const Toast&, const Toast&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::Toast> {
    std::size_t operator()(const vexmoor::Toast& t) const noexcept {
        return vexmoor::hashFields(t.id, t.kind, t.text, t.actionTitle);
    }
};
