/*
 * Picks a screen for a rectangle or for the mouse, and derives a stable name-based UUID key for a
 * display from its device fields. The lookups copy the list from Screens once and work on that
 * copy.
 */
#include "Vexmoor/Support/ScreenIdentity.hpp"

#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"

#include <QByteArray>
#include <QUuid>

namespace vexmoor {

namespace {

// The namespace of our display keys (a random UUID of our own).
const QUuid displayKeyNamespace(QStringLiteral("{6f1c2a7e-93d4-4b0e-a5c1-2d8e7b4f9a30}"));

// Writes the decimal length, a colon, then the bytes: "ab","c" gives 2:ab1:c while "a","bc" gives
// 1:a2:bc, so shifting characters between fields changes the key.
void appendField(QByteArray& name, const std::string& field) {
    // Length-prefixed, so no two field lists give the same bytes.
    name.append(QByteArray::number(static_cast<qulonglong>(field.size())));
    name.append(':');
    name.append(field.data(), static_cast<qsizetype>(field.size()));
}

}  // namespace

std::optional<Screen> ScreenIdentity::screen(const Rect& rect, std::span<const Screen> screens) {
    for (const auto& candidate : screens)
        if (candidate.frame == rect) return candidate;
    const Screen* best = nullptr;
    double bestArea = 0;
    for (const auto& candidate : screens) {
        const double area = candidate.frame.intersectionArea(rect);
        // Strictly greater, so the earlier screen keeps a tie, and a rect with zero overlap
        // everywhere yields none.
        if (area > bestArea) {
            best = &candidate;
            bestArea = area;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<Screen> ScreenIdentity::screen(const Rect& rect, const Screens& screens) {
    const auto list = screens.screens();
    return screen(rect, list);
}

std::optional<Screen> ScreenIdentity::screenWithMouse(const Screens& screens) {
    const auto list = screens.screens();
    if (const auto mouse = screens.mouseLocation()) {
        std::vector<Rect> frames;
        frames.reserve(list.size());
        for (const auto& s : list) frames.push_back(s.frame);
        // The locator returns an index into frames, which was built in the same order as list, so
        // it indexes list directly.
        if (const auto index = CubaseWindowLocator::screenWithMouse(*mouse, frames)) return list[*index];
    }
    if (auto main = screens.mainScreen()) return main;
    if (list.empty()) return std::nullopt;
    return list.front();
}

std::optional<std::string> ScreenIdentity::displayKey(const Screen& screen) {
    const auto& device = screen.device;
    if (device.manufacturer.empty() && device.model.empty() && device.serialNumber.empty() &&
        device.connector.empty())
        return std::nullopt;
    QByteArray name;
    appendField(name, device.manufacturer);
    appendField(name, device.model);
    appendField(name, device.serialNumber);
    appendField(name, device.connector);
    // Version 5 hashes the namespace with the field bytes, so the same four fields give the same
    // key on every run.
    const QUuid key = QUuid::createUuidV5(displayKeyNamespace, name);
    return key.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::vector<Rect> ScreenIdentity::frames(const Screens& screens) {
    std::vector<Rect> result;
    for (const auto& s : screens.screens()) result.push_back(s.frame);
    return result;
}

}  // namespace vexmoor
