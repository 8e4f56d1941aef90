#pragma once

#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

namespace vexmoor {

// "engine-state.json": what the engine must remember across launches. The
// app and the command-line tool both write it through a DocumentStore.
struct EngineStateDocument {
    bool accessibilityWasGranted = false;  // trusted for Accessibility at least once
    bool scriptInstalled = false;          // the script has been installed at least once

    static EngineStateDocument empty() { return {}; }
    // "engine-state.json" in the data folder.
    static std::filesystem::path url(const AppPaths& paths) { return paths.root / "engine-state.json"; }

    friend bool operator==(const EngineStateDocument&, const EngineStateDocument&) = default;
};

// {"accessibilityWasGranted", "schema": 1, "scriptInstalled"}; an absent flag
// reads false, a flag of another type makes the document undecodable.
template <>
struct JSONCodec<EngineStateDocument> {
    static Json encode(const EngineStateDocument& document);
    static EngineStateDocument decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineStateDocument> {
    std::size_t operator()(const vexmoor::EngineStateDocument& document) const noexcept {
        return vexmoor::hashFields(document.accessibilityWasGranted, document.scriptInstalled);
    }
};
