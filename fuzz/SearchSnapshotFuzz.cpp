// The search snapshot as another program may leave it in the cache folder:
// a small snapshot with every input's changes written over it, then sealed
// again (its header and the sums of its blocks made to hold), so that the
// reader gets past its header to the sections. Opening it and every query
// stay inside its bytes, and a query that answers keeps to its limit.
//
// Input: changes of 5 bytes each, the first 4 an offset into the snapshot's
// sections, the last the byte written there; what is left over is appended.

#include "FuzzSupport.hpp"

#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"

#include "support/RankingFixtures.hpp"

#include <cstring>
#include <string>
#include <vector>

using namespace vexmoor;

namespace {

constexpr std::size_t limit = 3;

std::string baseSnapshot() {
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo"), test::commandItem("Edit", "Set Marker 1"),
                                           test::commandItem("Process Plug-in", "R1"), test::pluginItem("R1", "Reverb"),
                                           test::macroItem(1, "Tidy Up")};
    Catalog catalog;
    std::int64_t id = 0;
    for (const SearchItem& item : items)
        if (const CommandKey* key = item.ref.commandKey()) {
            ++id;
            catalog.commands.push_back(Command::make(id, *key, item.title, {"Command+" + std::to_string(id)}));
        }
    const SearchSnapshot::Origin origin{.build = "1", .catalogCache = {.name = "catalog-cache-cubase-14.json"}};
    return SearchSnapshot::encode(origin, test::RankerSetup().make(test::indexOf(items, Synonyms::standard())),
                                  catalog);
}

void requireWithinLimit(const std::optional<std::vector<SearchSnapshot::Row>>& rows, std::size_t most) {
    fuzz::require(!rows || rows->size() <= most, "a query keeps to its limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string whole = baseSnapshot();
    static const std::string base = whole.substr(0, snapshotfile::sectionsEnd(whole));
    std::string file = base;
    const std::size_t sections = file.size() - snapshotfile::snapshotHeaderSize;
    std::size_t at = 0;
    for (; at + 5 <= size; at += 5) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, data + at, sizeof offset);
        file[snapshotfile::snapshotHeaderSize + offset % sections] = static_cast<char>(data[at + 4]);
    }
    file.append(reinterpret_cast<const char*>(data + at), size - at);

    const auto snapshot = SearchSnapshot::fromBytes(snapshotfile::sealed(std::move(file)));
    if (!snapshot) return 0;
    const std::pair<const char*, SearchScope> queries[] = {{"undo", SearchScope::all()},
                                                           {"set 1", SearchScope::all()},
                                                           {"rev", SearchScope::fxPlugins()},
                                                           {"tidy", SearchScope::macros()},
                                                           {"", SearchScope::categories({"Edit"})}};
    for (const auto& [text, scope] : queries) requireWithinLimit(snapshot->rank(text, scope, limit), limit);
    if (const auto stroke = ShortcutQuery::parseStroke("cmd+1"))
        requireWithinLimit(snapshot->keyBinding(*stroke, 2), 2);
    (void)snapshot->categoryFilter("ed");
    return 0;
}
