/*
 * Stores the user's favourites, hidden entries and aliases as JSON, and moves marks from one item
 * reference to another. Each hidden entry is written as a string: either the item's own storage
 * key, or the category prefix followed by a name. Decoding turns each string back and fails the
 * whole library on the first string that is neither. Aliases are keyed by storage key in JSON and
 * by ItemRef in memory. moveReferences rewrites the first favourite and the first hidden mark,
 * then merges alias lists into the target's.
 */
#include "PaletteCore/Persistence/Library.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <algorithm>

namespace vexmoor {
namespace {
// Tested before item keys in fromStorageKey, so any text with this prefix decodes as a category
// whose name is everything after the colon.
constexpr std::string_view categoryPrefix = "category:";

// The first `from` becomes `to`, or goes when `to` is already there.
template <class T>
void moveFirst(std::vector<T>& list, const T& from, const T& to) {
    // Only the first match changes. For favorites [A, B, A] moved from A to B, B is already
    // present, so the first A is erased, giving [B, A].
    auto it = std::find(list.begin(), list.end(), from);
    if (it == list.end()) return;
    if (std::find(list.begin(), list.end(), to) != list.end())
        list.erase(it);
    else
        *it = to;
}

// Builds a dataCorrupted error whose coding path names where decoding stopped.
DecodingError invalid(std::string description, std::string_view at) {
    return DecodingError(DecodingError::Kind::dataCorrupted, std::move(description), std::string(at));
}
}  // namespace

std::string Library::HiddenEntry::storageKey() const {
    if (const auto* category = std::get_if<Category>(&value)) return std::string(categoryPrefix) + category->name;
    return std::get<ItemRef>(value).storageKey();
}

std::optional<Library::HiddenEntry> Library::HiddenEntry::fromStorageKey(std::string_view text) {
    if (text.starts_with(categoryPrefix)) return category(std::string(text.substr(categoryPrefix.size())));
    if (auto ref = ItemRef::fromStorageKey(text)) return item(std::move(*ref));
    return std::nullopt;
}

bool Library::isFavorite(const ItemRef& ref) const {
    return std::find(favorites.begin(), favorites.end(), ref) != favorites.end();
}

bool Library::isHidden(const ItemRef& ref) const {
    // Direct item marks are checked first. The category pass below applies only to references that
    // are commands, and it compares the whole category name.
    for (const auto& entry : hidden)
        if (const auto* item = std::get_if<ItemRef>(&entry.value); item && *item == ref) return true;
    const CommandKey* key = ref.commandKey();
    if (!key) return false;
    for (const auto& entry : hidden)
        if (const auto* category = std::get_if<HiddenEntry::Category>(&entry.value);
            category && category->name == key->category)
            return true;
    return false;
}

void Library::moveReferences(const ItemRef& from, const ItemRef& to) {
    // Needed because with from equal to to, moveFirst would find to already present and erase the
    // mark instead of keeping it.
    if (from == to) return;
    moveFirst(favorites, from, to);
    moveFirst(hidden, HiddenEntry::item(from), HiddenEntry::item(to));
    auto old = aliases.find(from);
    if (old == aliases.end()) return;
    std::vector<std::string> moved = std::move(old->second);
    aliases.erase(old);
    auto& target = aliases[to];
    // A copy taken before appending, so only aliases the target already had are skipped; repeats
    // within the moved list are all kept. Target [x] with moved [x, y, y] becomes [x, y, y].
    // aliases[to] creates an empty list when to had none.
    const std::vector<std::string> existing = target;
    for (auto& alias : moved)
        if (std::find(existing.begin(), existing.end(), alias) == existing.end()) target.push_back(std::move(alias));
}

Json JSONCodec<Library>::encode(const Library& library) {
    std::vector<std::string> hidden;
    for (const auto& entry : library.hidden) hidden.push_back(entry.storageKey());
    Json aliases = Json::object();
    // Distinct references can share a storage key (a category holding "/");
    // keep every alias of all of them rather than dropping a list.
    for (const auto& [ref, texts] : library.aliases) {
        // operator[] on a JSON object creates a null member for a new key. It is turned into an
        // array here so that later references with the same key append to it.
        Json& list = aliases[ref.storageKey()];
        if (list.is_null()) list = Json::array();
        for (const auto& text : texts) list.push_back(text);
    }
    return JSONObjectWriter()
        .set("schema", Library::schemaVersion)
        .set("favorites", library.favorites)
        .set("hidden", hidden)
        .set("aliases", std::move(aliases))
        .take();
}

Library JSONCodec<Library>::decode(const Json& json) {
    JSONObjectReader r(json);
    Library library;
    // Absent favorites, hidden or aliases members read as empty lists.
    library.favorites = r.value("favorites", std::vector<ItemRef>{});
    const auto hidden = r.value("hidden", std::vector<std::string>{});
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        auto entry = Library::HiddenEntry::fromStorageKey(hidden[i]);
        // One bad string fails the whole decode, with a coding path naming its index, such as
        // hidden[3].
        if (!entry) throw invalid("Invalid hidden entry " + hidden[i], "hidden[" + std::to_string(i) + "]");
        library.hidden.push_back(std::move(*entry));
    }
    const auto aliases = r.value("aliases", std::map<std::string, std::vector<std::string>>{});
    for (const auto& [key, texts] : aliases) {
        auto ref = ItemRef::fromStorageKey(key);
        if (!ref) throw invalid("Invalid item reference " + key, "aliases");
        library.aliases[*ref] = texts;
    }
    return library;
}

}  // namespace vexmoor
