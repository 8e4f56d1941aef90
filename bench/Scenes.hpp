#pragma once

#include "RealCatalog.hpp"
#include "SyntheticContent.hpp"

#include <memory>
#include <vector>

namespace vexmoor::bench {

// One `Scene` (made from a catalog and its macros) per content the
// benchmarks measure, made on first use and kept for the whole run.

// Over the real Cubase 14 catalog; none without the fixtures.
template <class Scene>
Scene* realScene() {
    static const std::unique_ptr<Scene> scene = []() -> std::unique_ptr<Scene> {
        auto catalog = realCubase14Catalog();
        if (!catalog) return nullptr;
        return std::make_unique<Scene>(*catalog, std::vector<UserMacro>{});
    }();
    return scene.get();
}

// Over the synthetic content of about 10,000 items.
template <class Scene>
Scene* syntheticScene() {
    static Scene scene(syntheticContent().catalog, syntheticContent().macros);
    return &scene;
}

// Over the synthetic content of about 100,000 items.
template <class Scene>
Scene* largeSyntheticScene() {
    static Scene scene(largeSyntheticContent().catalog, largeSyntheticContent().macros);
    return &scene;
}

}  // namespace vexmoor::bench
