#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vexmoor {

// The user's marks on palette items ("library.json"). Nothing is normalised:
// repeats are kept and references to vanished items stay.
struct Library {
    // One hidden item, or every command of one category.
    struct HiddenEntry {
        struct Category {
            std::string name;
            friend bool operator==(const Category&, const Category&) = default;
        };
        std::variant<ItemRef, Category> value;

        static HiddenEntry item(ItemRef ref) { return {std::move(ref)}; }
        static HiddenEntry category(std::string name) { return {Category{std::move(name)}}; }

        // The item's storage key, or "category:" + name.
        std::string storageKey() const;
        static std::optional<HiddenEntry> fromStorageKey(std::string_view text);

        friend bool operator==(const HiddenEntry&, const HiddenEntry&) = default;
    };

    std::vector<ItemRef> favorites;
    std::vector<HiddenEntry> hidden;
    std::unordered_map<ItemRef, std::vector<std::string>> aliases;

    static constexpr std::int64_t schemaVersion = 1;
    static Library empty() { return {}; }

    bool isFavorite(const ItemRef& ref) const;
    // Listed itself, or a command whose category is hidden.
    bool isHidden(const ItemRef& ref) const;
    // Marks `to` wherever `from` was marked, without duplicating marks `to`
    // already had.
    void moveReferences(const ItemRef& from, const ItemRef& to);

    friend bool operator==(const Library&, const Library&) = default;
};

template <>
struct JSONCodec<Library> {
    static Json encode(const Library& library);
    static Library decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Library::HiddenEntry::Category, c, c.name);
VEXMOOR_HASH_FIELDS(vexmoor::Library::HiddenEntry, e, e.value);
VEXMOOR_HASH_FIELDS(vexmoor::Library, l, l.favorites, l.hidden, l.aliases);
