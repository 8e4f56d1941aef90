#include "PaletteCore/Model/Command.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Command Command::make(std::int64_t id, CommandKey key, std::string title, std::vector<std::string> keys) {
    const CommandKind kind = commandKind(key.category);
    return {.id = id, .key = std::move(key), .title = std::move(title), .keys = std::move(keys), .kind = kind};
}

Json JSONCodec<Command>::encode(const Command& c) {
    return JSONObjectWriter()
        .set("id", c.id)
        .set("key", c.key)
        .set("title", c.title)
        .set("keys", c.keys)
        .set("kind", c.kind)
        .take();
}

Command JSONCodec<Command>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.id = r.required<std::int64_t>("id"),
            .key = r.required<CommandKey>("key"),
            .title = r.required<std::string>("title"),
            .keys = r.required<std::vector<std::string>>("keys"),
            .kind = r.required<CommandKind>("kind")};
}

}  // namespace vexmoor
