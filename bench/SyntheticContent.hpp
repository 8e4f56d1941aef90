#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/UserMacro.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// A synthetic catalog of the size of a large Cubase setup, the same on every
// platform, for the search benchmarks.
namespace vexmoor::bench {

inline constexpr std::array<std::string_view, 96> words = {
    "Add",        "Track",    "Audio",  "MIDI",   "Instrument", "Group",     "Channel",   "Mixer",     "Insert",
    "Send",       "Bypass",   "Solo",   "Mute",   "Record",     "Enable",    "Monitor",   "Quantize",  "Length",
    "Velocity",   "Note",     "Event",  "Part",   "Clip",       "Region",    "Select",    "All",       "None",
    "Next",       "Previous", "Left",   "Right",  "Locator",    "Marker",    "Cycle",     "Loop",      "Zoom",
    "In",         "Out",      "Full",   "Window", "Editor",     "Key",       "Drum",      "Score",     "List",
    "Sample",     "Project",  "Window", "Open",   "Close",      "Toggle",    "Show",      "Hide",      "Lane",
    "Automation", "Read",     "Write",  "Fade",   "Crossfade",  "Normalize", "Reverse",   "Pitch",     "Shift",
    "Time",       "Stretch",  "Warp",   "Snap",   "Grid",       "Tempo",     "Signature", "Export",    "Import",
    "Mixdown",    "Render",   "Bounce", "Freeze", "Unfreeze",   "Duplicate", "Repeat",    "Split",     "Glue",
    "Delete",     "Cut",      "Copy",   "Paste",  "Undo",       "Redo",      "Nudge",     "Transpose", "Legato",
    "Chord",      "Scale",    "Reverb", "Delay",  "Compressor", "Limiter",
};

inline constexpr std::array<std::string_view, 12> pluginTypes = {"Fx",         "Reverb", "Delay",      "Dynamics",
                                                                 "EQ",         "Filter", "Distortion", "Modulation",
                                                                 "Instrument", "Synth",  "Sampler",    "Analyzer"};

inline constexpr std::array<std::string_view, 8> vendors = {"Steinberg Media", "Acme Audio", "Blue Cat",   "Soundforge",
                                                            "Northern Labs",   "Quiet Room", "Kilohearts", "Tesk"};

// A fixed sequence, the same on every platform: raw engine output only.
class Words {
public:
    std::uint32_t next(std::uint32_t bound) { return static_cast<std::uint32_t>(engine_() % bound); }
    std::string_view word() { return words[next(words.size())]; }
    std::string phrase(std::uint32_t count) {
        std::string text(word());
        for (std::uint32_t i = 1; i < count; ++i) text.append(" ").append(word());
        return text;
    }

private:
    std::mt19937 engine_{20240611};
};

struct Content {
    Catalog catalog;
    std::vector<UserMacro> macros;
};

// A catalog of `size` items, 10,000 by default: 70 % commands (one in ten
// numbered in runs of 8, like Cubase's "Set Level 1" ... "Set Level 8"),
// 25 % plug-ins and 5 % macros, drawn from one fixed sequence: a size gives
// the same catalog on every run and platform.
inline Content makeSyntheticContent(std::size_t size) {
    Content c;
    Words w;
    std::int64_t id = 0;
    const std::size_t commands = size * 7 / 10, plugins = size / 4, macros = size / 20;
    while (c.catalog.commands.size() < commands) {
        const std::string category = std::string(w.word()) + (w.next(3) == 0 ? std::string(w.word()) : "");
        if (w.next(10) == 0) {
            const std::string stem = w.phrase(2);
            for (int n = 1; n <= 8; ++n) {
                const std::string name = stem + " " + std::to_string(n);
                c.catalog.commands.push_back(Command::make(++id, {category, name}, name, {}));
            }
            continue;
        }
        const std::string name = w.phrase(1 + w.next(4));
        c.catalog.commands.push_back(Command::make(++id, {category, name}, name, {}));
    }
    for (std::size_t i = 0; i < plugins; ++i) {
        std::vector<std::string> types = {std::string(pluginTypes[w.next(pluginTypes.size())])};
        if (w.next(2) == 0) types.emplace_back(pluginTypes[w.next(pluginTypes.size())]);
        c.catalog.plugins.push_back(Plugin::make("565354" + std::to_string(100000 + i), w.phrase(1 + w.next(2)),
                                                 std::string(vendors[w.next(vendors.size())]), types,
                                                 PluginFormat::vst3));
    }
    for (std::size_t i = 0; i < macros; ++i) {
        UUID uuid{};
        for (auto& byte : uuid.bytes) byte = static_cast<std::uint8_t>(w.next(256));
        c.macros.push_back(UserMacro{.id = uuid, .name = w.phrase(2 + w.next(2))});
    }
    return c;
}

// 10,000 items: 7,000 commands, 2,500 plug-ins and 500 macros.
inline const Content& syntheticContent() {
    static const Content content = makeSyntheticContent(10000);
    return content;
}

// 100,000 items in the same proportions, for search at scale.
inline const Content& largeSyntheticContent() {
    static const Content content = makeSyntheticContent(100000);
    return content;
}

}  // namespace vexmoor::bench
