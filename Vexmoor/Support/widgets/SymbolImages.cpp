/*
 * Loads named SVG symbols from the bundled icons folder, thickens their strokes for heavier
 * weights, and renders them into black alpha masks at two pixels per point. Each mask is cached by
 * name, size and weight. image() checks the cache first, then validates the request, reads and
 * renders the file, and stores the result. tinted() recolours a mask for drawing. The cache is a
 * function-local static map that is never pruned.
 */
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <string>
#include <unordered_map>

namespace vexmoor {

namespace {

constexpr double pixelsPerPoint = 2;

struct Key {
    std::string name;
    double pointSize = 0;
    FontWeight weight = FontWeight::regular;
    // Equality on the point size is exact, so 11 and 11.0001 are separate entries.
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
        // + 0.0 makes negative zero hash as zero, as it compares.
        return hashFields(key.name, key.pointSize + 0.0, static_cast<int>(key.weight));
    }
};

std::unordered_map<Key, std::shared_ptr<const QImage>, KeyHash>& cache() {
    static std::unordered_map<Key, std::shared_ptr<const QImage>, KeyHash> images;
    return images;
}

// Names are file names of one folder: nothing that could leave it.
bool isSymbolName(std::string_view name) {
    // Rejects empty names, names with a leading dot and names longer than 100 characters. The loop
    // then allows only lowercase letters, digits and dots, so no path separator can appear.
    if (name.empty() || name.front() == '.' || name.size() > 100) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

// The SVGs draw their strokes 1.5 units wide in a 16-unit box; heavier
// weights widen them.
QByteArray weighted(QByteArray svg, FontWeight weight) {
    const char* width = "1.5";
    switch (weight) {
        // Regular keeps the file's own 1.5 stroke.
        case FontWeight::regular: return svg;
        case FontWeight::medium: width = "1.75"; break;
        case FontWeight::semibold: width = "2"; break;
        case FontWeight::bold: width = "2.3"; break;
    }
    const QByteArray original = "stroke-width=\"1.5\"";
    const auto at = svg.indexOf(original);
    // Only the first stroke-width="1.5" is replaced; a file without that exact text keeps its
    // strokes at every weight.
    if (at >= 0) svg.replace(at, original.size(), QByteArray("stroke-width=\"") + width + "\"");
    return svg;
}

// Black marks are ink and white marks holes: the alpha that remains is the
// shape, whatever the colours.
QImage maskOf(QSvgRenderer& renderer, double pointSize) {
    // An 11-point symbol gives a 22-pixel square; the side is never less than 1 pixel.
    const int side = std::max(1, static_cast<int>(std::ceil(pointSize * pixelsPerPoint)));
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int alpha = qAlpha(in[x]);
            // Premultiplied: the unpremultiplied lightness is value / alpha.
            const int light = alpha == 0 ? 0 : qGray(in[x]) * 255 / alpha;
            // Ink alpha is coverage times darkness: opaque black gives 255, opaque white gives 0,
            // and opaque mid-grey (light 128) gives 255 * 127 / 255 = 127.
            out[x] = qRgba(0, 0, 0, alpha * (255 - std::min(255, light)) / 255);
        }
    }
    // A ratio of 2 makes the 22-pixel mask lay out as 11 points.
    mask.setDevicePixelRatio(pixelsPerPoint);
    return mask;
}

}  // namespace

std::filesystem::path SymbolImages::directory() {
    const auto bundled = BundledScriptTemplate::resourceDirectory();
    return bundled ? *bundled / "icons" : std::filesystem::path();
}

std::shared_ptr<const QImage> SymbolImages::image(std::string_view name, double pointSize, FontWeight weight) {
    Key key{std::string(name), pointSize, weight};
    // The cache is checked before validation, so only keys stored after a successful load can hit.
    if (const auto found = cache().find(key); found != cache().end()) return found->second;
    // !(pointSize > 0) also rejects NaN. Failures return null without caching, so a missing or
    // invalid file is read again on each request.
    if (!isSymbolName(name) || !(pointSize > 0) || pointSize > 512) return nullptr;
    const auto folder = directory();
    if (folder.empty()) return nullptr;
    QFile file(QString::fromStdString((folder / (key.name + ".svg")).string()));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QSvgRenderer renderer(weighted(file.readAll(), weight));
    if (!renderer.isValid()) return nullptr;
    auto made = std::make_shared<const QImage>(maskOf(renderer, pointSize));
    cache().emplace(std::move(key), made);
    return made;
}

QImage SymbolImages::tinted(const QImage& mask, const QColor& color) {
    QImage result = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The fill is done at ratio 1 so the rect, in pixel units, covers the whole image; the mask's
    // ratio is restored afterwards.
    result.setDevicePixelRatio(1);
    QPainter painter(&result);
    // SourceIn paints the colour only where the mask has alpha, so the mask's coverage is kept.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), result.size()), color);
    painter.end();
    result.setDevicePixelRatio(mask.devicePixelRatio());
    return result;
}

std::size_t SymbolImages::cachedCount() { return cache().size(); }

}  // namespace vexmoor
