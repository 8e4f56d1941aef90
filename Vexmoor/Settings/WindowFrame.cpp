/*
 * Stores a window frame as a JSON object with integer keys x, y, width and height. A frame is read
 * back only when all four keys are present and integral, each lies within ±2^20, and the size is
 * positive.
 */
#include "Vexmoor/Settings/WindowFrame.hpp"

#include "PaletteCore/Persistence/AppDefaults.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"


namespace vexmoor {
namespace {

std::optional<int> coordinate(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    // Floating-point and non-numeric values were already turned away. Example: 1048577, just above
    // 1 << 20, is refused here, and the bound also keeps the cast to int lossless.
    const auto value = found->get<std::int64_t>();
    // Far beyond any desktop: a damaged value, not a place.
    constexpr std::int64_t limit = 1 << 20;
    if (value < -limit || value > limit) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<WindowFrame> WindowFrame::read(const AppDefaults& defaults, std::string_view name) {
    const Json stored = defaults.value(name);
    if (!stored.is_object()) return std::nullopt;
    const auto x = coordinate(stored, "x");
    const auto y = coordinate(stored, "y");
    const auto width = coordinate(stored, "width");
    const auto height = coordinate(stored, "height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    return WindowFrame{*x, *y, *width, *height};
}

void WindowFrame::write(AppDefaults& defaults, std::string_view name) const {
    defaults.set(name, Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}});
}

}  // namespace vexmoor
