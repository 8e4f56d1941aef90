#pragma once

#include <optional>
#include <string_view>

namespace vexmoor {

class AppDefaults;

// A window's remembered frame in the desktop's coordinates (top-left
// origin, device-independent pixels), kept in the app's defaults under the
// window's autosave name.
struct WindowFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // None when nothing usable is stored: a missing or foreign value, or a
    // size that is not positive.
    static std::optional<WindowFrame> read(const AppDefaults& defaults, std::string_view name);
    // Throws what the store throws.
    void write(AppDefaults& defaults, std::string_view name) const;

    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

}  // namespace vexmoor
