#pragma once

#include <algorithm>

namespace vexmoor {

// A point in points. Which way y grows depends on the space: window-list
// bounds grow downwards from the primary screen's top-left corner, screen
// frames upwards from its bottom-left corner.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle from its origin (the corner nearest to the space's origin)
// and a size that is never negative.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double area() const { return width * height; }

    // The area both rectangles cover; 0 when they only touch or miss.
    double intersectionArea(const Rect& other) const {
        const double w = std::min(maxX(), other.maxX()) - std::max(minX(), other.minX());
        const double h = std::min(maxY(), other.maxY()) - std::max(minY(), other.minY());
        return w > 0 && h > 0 ? w * h : 0;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vexmoor
