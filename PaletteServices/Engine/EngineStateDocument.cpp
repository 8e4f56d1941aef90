/*
 * Encodes the two engine flags under the current schema number and decodes them back.
 */
#include "PaletteServices/Engine/EngineStateDocument.hpp"

#include "PaletteCore/Persistence/SchemaJSON.hpp"

namespace vexmoor {

Json JSONCodec<EngineStateDocument>::encode(const EngineStateDocument& document) {
    return JSONObjectWriter()
        .set("schema", SchemaJSON::currentSchema)
        .set("accessibilityWasGranted", document.accessibilityWasGranted)
        .set("scriptInstalled", document.scriptInstalled)
        .take();
}

// The schema number is written but not checked here; only the two flags are read, each defaulting
// to false.
EngineStateDocument JSONCodec<EngineStateDocument>::decode(const Json& json) {
    const JSONObjectReader reader(json);
    return {
        .accessibilityWasGranted = reader.value("accessibilityWasGranted", false),
        .scriptInstalled = reader.value("scriptInstalled", false),
    };
}

}  // namespace vexmoor
