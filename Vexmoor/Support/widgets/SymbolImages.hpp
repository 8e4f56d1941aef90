#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QColor>
#include <QImage>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

// The app's symbols by name, size and weight: single-colour SVGs of the
// bundled icons folder rendered once into masks that any colour can tint,
// and kept for the life of the process. Rows ask on every keystroke for the
// same few, so each is made once. Main thread only.
namespace vexmoor::SymbolImages {

// The mask of the named symbol at `pointSize` points and `weight`
// (thicker strokes for heavier weights), at twice the point size in pixels
// for sharp high-density screens: black ink whose alpha carries the shape.
// The same object for the same three arguments; none for a name without a
// symbol, which caches nothing.
std::shared_ptr<const QImage> image(std::string_view name, double pointSize, FontWeight weight);

// The mask drawn in `color`.
QImage tinted(const QImage& mask, const QColor& color);

// The folder the SVGs are read from: icons/ in the bundled files.
std::filesystem::path directory();
std::size_t cachedCount();

}  // namespace vexmoor::SymbolImages
