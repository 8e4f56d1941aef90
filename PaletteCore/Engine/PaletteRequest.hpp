#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <functional>
#include <string>

namespace vexmoor {

// What the engine asks of the palette side through its palette request
// handler (the hot key, the control socket's `show`).
struct PaletteRequest {
    // `toggle`: open when closed, close when open. `open`: open with `text`
    // typed in.
    enum class Kind { toggle, open, close };

    Kind kind = Kind::toggle;
    std::string text;  // meaningful for open only

    static PaletteRequest toggle() { return {Kind::toggle, {}}; }
    static PaletteRequest open(std::string text) { return {Kind::open, std::move(text)}; }
    static PaletteRequest close() { return {Kind::close, {}}; }

    friend bool operator==(const PaletteRequest& a, const PaletteRequest& b) {
        return a.kind == b.kind && (a.kind != Kind::open || a.text == b.text);
    }
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PaletteRequest> {
    std::size_t operator()(const vexmoor::PaletteRequest& r) const noexcept {
        using Kind = vexmoor::PaletteRequest::Kind;
        return r.kind == Kind::open ? vexmoor::hashFields(r.kind, r.text) : vexmoor::hashFields(r.kind);
    }
};
