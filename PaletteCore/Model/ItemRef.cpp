#include "PaletteCore/Model/ItemRef.hpp"

#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <vector>

namespace vexmoor {
namespace {

// Where the first character that is exactly "/" begins; a slash carrying
// a mark is another character.
std::size_t findSlashCharacter(std::string_view text) {
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme character;
    while (cursor.next(character))
        if (character.text == "/") return character.byteOffset;
    return std::string_view::npos;
}

}  // namespace

std::string ItemRef::storageKey() const {
    return std::visit(
        Overloaded{
            [](const CommandRef& c) { return "cmd:" + c.key.category + "/" + c.key.name; },
            [](const PluginRef& p) { return "plg:" + p.uid; },
            [](const ChainRef& c) { return "chn:" + c.id.string(); },
            [](const MacroRef& m) { return "mac:" + m.id.string(); },
            [](const SlotRef& s) { return "slt:" + std::string(toString(s.action)) + ":" + std::to_string(s.index); },
            [](const AppRef& a) { return "app:" + std::string(toString(a.action)); },
        },
        value_);
}

std::optional<ItemRef> ItemRef::fromStorageKey(std::string_view text) {
    // A four-character prefix and at least one character after it. Every
    // tag is four ASCII characters, so only a mark joining the colon can
    // make the first four bytes something else.
    if (text.size() < 5) return std::nullopt;
    const std::string_view prefix = text.substr(0, 4);
    const std::string_view rest = text.substr(4);
    if (!unicode::hasCharacterPrefix(text, prefix)) return std::nullopt;
    if (prefix == "cmd:") {
        const auto slash = findSlashCharacter(rest);
        if (slash == std::string_view::npos) return std::nullopt;
        return command(std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1)));
    }
    if (prefix == "plg:") return plugin(std::string(rest));
    if (prefix == "chn:" || prefix == "mac:") {
        auto id = UUID::parse(rest);
        if (!id) return std::nullopt;
        return prefix == "chn:" ? chain(*id) : macro(*id);
    }
    if (prefix == "slt:") {
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        while (start <= rest.size()) {
            std::size_t colon = rest.find(':', start);
            if (colon == std::string_view::npos) colon = rest.size();
            if (colon > start) pieces.push_back(rest.substr(start, colon - start));
            start = colon + 1;
        }
        if (pieces.size() != 2) return std::nullopt;
        auto action = fromString<SlotAction>(pieces[0]);
        auto index = parseDecimalInteger(pieces[1], PlusSign::accepted);
        if (!action || !index) return std::nullopt;
        return slot(*action, *index);
    }
    if (prefix == "app:") {
        if (auto action = fromString<AppAction>(rest)) return app(*action);
        return std::nullopt;
    }
    return std::nullopt;
}

Json JSONCodec<ItemRef>::encode(const ItemRef& ref) {
    return ref.storageKey();
}

ItemRef JSONCodec<ItemRef>::decode(const Json& json) {
    const auto text = fromJSON<std::string>(json);
    if (auto ref = ItemRef::fromStorageKey(text)) return *ref;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid item reference " + text);
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ItemRef>::operator()(const vexmoor::ItemRef& ref) const {
    using vexmoor::ItemRef;
    std::size_t seed = ref.value().index();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ItemRef::CommandRef>)
                vexmoor::hashAppend(seed, v.key);
            else if constexpr (std::is_same_v<T, ItemRef::PluginRef>)
                vexmoor::hashAppend(seed, v.uid);
            else if constexpr (std::is_same_v<T, ItemRef::ChainRef> || std::is_same_v<T, ItemRef::MacroRef>)
                vexmoor::hashAppend(seed, v.id);
            else if constexpr (std::is_same_v<T, ItemRef::SlotRef>) {
                vexmoor::hashCombine(seed, static_cast<std::size_t>(v.action));
                vexmoor::hashAppend(seed, v.index);
            } else {
                vexmoor::hashCombine(seed, static_cast<std::size_t>(v.action));
            }
        },
        ref.value());
    return seed;
}
