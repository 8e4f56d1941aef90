#include "PaletteCore/Protocol/ScriptTag.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Json JSONCodec<ScriptTag>::encode(ScriptTag tag) {
    return tag.rawValue();
}

ScriptTag JSONCodec<ScriptTag>::decode(const Json& json) {
    const auto raw = fromJSON<std::int64_t>(json);
    if (auto tag = ScriptTag::fromRawValue(raw)) return *tag;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Tag " + std::to_string(raw) + " out of range");
}

}  // namespace vexmoor
