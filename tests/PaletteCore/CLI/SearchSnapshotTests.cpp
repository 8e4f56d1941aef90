// The search snapshot ranks a query over the few items its words reach;
// these tests hold it to the ranker over the whole index, query by query:
// the same rows, scores, exact marks, families and catalog commands. A file
// that is damaged in any way is refused, and one made from other inputs
// says so.

#include "PaletteCore/CLI/OfflineSearch.hpp"
#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "PaletteCore/Support/Checksum.hpp"

#include "support/GeneratedQueries.hpp"
#include "support/RankingFixtures.hpp"
#include "support/RealCatalog.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

const SearchSnapshot::Origin anOrigin{.build = "1", .catalogCache = {.name = "catalog-cache-cubase-14.json"}};
constexpr auto offered = SearchIndexFactory::MenuMapOffer::offered;

// The catalog's commands behind the items, the first of each key kept as
// the rows take it; some keys twice, with other ids.
Catalog catalogOf(const std::vector<SearchItem>& items) {
    Catalog catalog;
    std::int64_t id = 0;
    for (const SearchItem& item : items)
        if (const CommandKey* key = item.ref.commandKey()) {
            ++id;
            catalog.commands.push_back(Command::make(id, *key, item.title, {"Command+" + std::to_string(id % 9)}));
            if (id % 11 == 0) catalog.commands.push_back(Command::make(id + 100000, *key, item.title, {}));
        }
    return catalog;
}

// The synthetic catalog of every kind of item, with process plug-in
// commands merged into plug-ins of their uid, one in the other case, and
// chains.
std::vector<SearchItem> syntheticItems() {
    std::vector<SearchItem> items = test::syntheticItems(3000);
    std::vector<SearchItem> more;
    for (const SearchItem& item : items)
        if (const auto* plugin = item.ref.as<ItemRef::PluginRef>(); plugin && more.size() < 40) {
            std::string name = plugin->uid;
            if (more.size() % 2 == 0) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            more.push_back(test::commandItem("Process Plug-in", name));
        }
    for (std::uint8_t k = 0; k < 12; ++k) {
        UUID id{};
        id.bytes[0] = k;
        more.push_back(SearchItem::chain(PluginChain{.id = id, .name = "Vocal Chain " + std::to_string(k)}, {}));
    }
    items.insert(items.begin() + 100, more.begin(), more.end());
    return items;
}

// Besides typed prefixes: the inside of title words, which only an infix
// or a subsequence reaches ("verb" in "Reverb").
std::vector<std::string> inputsFor(const SearchIndex& index, std::size_t titles) {
    std::vector<std::string> inputs = test::queriesFor(index, titles);
    for (std::size_t i = 0; i < index.items().size(); i += index.items().size() / titles + 1) {
        const std::string& title = index.items()[i].title;
        const std::size_t blank = title.find(' ');
        const std::string word = title.substr(0, blank);
        if (word.size() >= 6) {
            inputs.push_back(word.substr(2));
            inputs.push_back(word.substr(1, 4));
            inputs.push_back(word.substr(0, 1) + word.substr(2, 3));
        }
    }
    return inputs;
}

// The number of rankings compared; fails with the first few that differ or
// that the snapshot does not answer.
std::size_t expectSameRows(const Ranker& ranker, const Catalog& catalog, const std::vector<std::string>& inputs,
                           bool everyScope) {
    const auto snapshot = SearchSnapshot::fromBytes(SearchSnapshot::encode(anOrigin, ranker, catalog));
    if (!snapshot) {
        ADD_FAILURE() << "the snapshot does not open";
        return 0;
    }
    std::unordered_map<CommandKey, const Command*> firstOfKey;
    for (const Command& command : catalog.commands) firstOfKey.try_emplace(command.key, &command);
    const SearchIndex& index = ranker.index();

    std::vector<SearchScope> others = test::otherScopes(index);
    others.erase(std::remove_if(others.begin(), others.end(),
                                [](const SearchScope& s) { return s.tag() == SearchScope::Case::items; }),
                 others.end());
    others.push_back(SearchScope::instruments());
    others.push_back(SearchScope::chains());
    std::size_t compared = 0, differing = 0;
    const auto compare = [&](const std::string& text, const SearchScope& scope) {
        for (const std::size_t limit : {1, 7, 50}) {
            ++compared;
            const std::vector<RankedResult> expected = ranker.rank(text, scope, limit);
            const auto rows = snapshot->rank(text, scope, limit);
            bool same = rows && rows->size() == expected.size();
            for (std::size_t r = 0; same && r < expected.size(); ++r) {
                const SearchSnapshot::Row& row = (*rows)[r];
                const SearchItem& item = index.items()[static_cast<std::size_t>(expected[r].item)];
                std::optional<Command> command;
                if (const CommandKey* key = item.ref.commandKey())
                    if (const auto found = firstOfKey.find(*key); found != firstOfKey.end()) command = *found->second;
                same = row.item == item && row.isExact == expected[r].isExact && row.score == expected[r].score &&
                       row.family == (expected[r].family ? std::optional(expected[r].family->label) : std::nullopt) &&
                       row.command == command;
            }
            if (!same && ++differing <= 5)
                ADD_FAILURE() << "\"" << text << "\" in scope " << static_cast<int>(scope.tag()) << ", limit " << limit
                              << ": " << (rows ? std::to_string(rows->size()) + " rows" : std::string("no answer"))
                              << " against " << expected.size();
        }
    };
    for (const test::Typed& typed : test::scoped(inputs)) {
        if (typed.scope.tag() == SearchScope::Case::items) continue;
        compare(typed.text, typed.scope);
        if (everyScope)
            for (const SearchScope& scope : others) compare(typed.text, scope);
    }
    EXPECT_EQ(differing, 0u);
    return compared;
}

TEST(SearchSnapshot, RanksAsTheWholeIndexOverASyntheticCatalog) {
    const std::vector<SearchItem> items = syntheticItems();
    const Ranker ranker = test::RankerSetup().make(test::indexOf(items, Synonyms::standard()));
    // The snapshot must keep families and merged plug-ins whole.
    ASSERT_FALSE(ranker.index().families().empty());
    ASSERT_TRUE(std::find(ranker.index().itemIsMergedProcessPlugin().begin(),
                          ranker.index().itemIsMergedProcessPlugin().end(),
                          true) != ranker.index().itemIsMergedProcessPlugin().end());
    std::vector<std::string> inputs = inputsFor(ranker.index(), 40);
    for (const char* more : {"p1", "process p", "vocal chain 3", "/ch vocal", "/c process", "/i ", "/p ", "set 2"})
        inputs.push_back(more);
    EXPECT_GT(expectSameRows(ranker, catalogOf(items), inputs, true), 3000u);
}

// Hundreds of items that score alike, a few raised as favorites, a few
// dimmed, a family, titles that match only in a category or a plug-in type,
// one exact title: only the items that can reach the best few rows are
// indexed, and the rows are the whole index's wherever the cut falls.
TEST(SearchSnapshot, RanksAsTheWholeIndexWhereTheBestFewAreCutFromManyAlike) {
    std::vector<SearchItem> items;
    for (int k = 0; k < 300; ++k) items.push_back(test::commandItem("Edit " + std::to_string(k), "Quantize"));
    for (int k = 0; k < 80; ++k)
        items.push_back(test::commandItem(
            "Notes", "Quantize Notes " + std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k)));
    for (int k = 0; k < 40; ++k)
        items.push_back(test::commandItem("Quantize Category", "Other Command " + std::to_string(k * 7)));
    for (int k = 1; k <= 8; ++k) items.push_back(test::commandItem("Grid", "Set Quantize " + std::to_string(k)));
    for (int k = 0; k < 30; ++k) {
        SearchItem plugin = test::pluginItem("UID" + std::to_string(k), "Effect " + std::to_string(k));
        plugin.subCategories = {k % 2 ? "Dynamics" : "Quantizer"};
        items.push_back(std::move(plugin));
    }
    items.push_back(test::commandItem("Misc", "Quant"));
    items.push_back(test::commandItem("Misc", "Quantize Lengths Of The Selected Notes"));
    test::RankerSetup setup;
    setup.favorites = {items[310].ref, items[420].ref, items.back().ref};
    setup.availability = {.disabled = {items[0].ref, items[7].ref, items[299].ref, items[300].ref}, .isReliable = true};
    const Ranker ranker = setup.make(test::indexOf(items, Synonyms::standard()));
    ASSERT_FALSE(ranker.index().families().empty());
    EXPECT_GT(
        expectSameRows(ranker, catalogOf(items),
                       {"quant", "quantize", "q", "qu", "qnt", "quantise", "set quant", "quant 3", "quantize notes",
                        "notes q", "comp", "other", "edit 2", "/p", "/p quant", "/c notes", "/c edit 1 quant"},
                       true),
        200u);
}

TEST(RealDataSearchSnapshot, RanksAsTheWholeIndexOverTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    const Ranker ranker = OfflineSearch::ranker(catalog, {}, *dateFromSecondsSince1970(1718000000), offered);
    EXPECT_GT(expectSameRows(ranker, catalog, inputsFor(ranker.index(), 200), false), 3000u);
}

TEST(SearchSnapshot, FiltersCategoriesAsTheWholeIndex) {
    const std::vector<SearchItem> items = syntheticItems();
    const Ranker ranker = test::RankerSetup().make(test::indexOf(items, Synonyms::standard()));
    const auto snapshot = SearchSnapshot::fromBytes(SearchSnapshot::encode(anOrigin, ranker, catalogOf(items)));
    ASSERT_TRUE(snapshot);
    for (const char* text : {"audio", "Process Plug-in quant", "process", "mix console rev", "zzz", "", "pista de"})
        EXPECT_EQ(snapshot->categoryFilter(text), ranker.index().categoryFilter(text)) << text;
}

// What opening checks: the size, the header, the block table and the
// blocks it reads, which in so small a file hold a byte from its middle;
// a block only a query reads is checked then
// (ADamagedBlockIsRefusedWhenAQueryReadsIt).
TEST(SearchSnapshot, ADamagedFileIsRefused) {
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo"), test::pluginItem("P1", "Reverb")};
    const std::string bytes =
        SearchSnapshot::encode(anOrigin, test::RankerSetup().make(test::indexOf(items)), catalogOf(items));
    const auto intact = SearchSnapshot::fromBytes(bytes);
    ASSERT_TRUE(intact);
    EXPECT_EQ(intact->origin(), anOrigin);
    EXPECT_EQ(intact->itemCount(), 2);

    const auto flipped = [&](std::size_t at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        return damaged;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"longer", bytes + '\0'},
        {"a byte changed in the middle", flipped(bytes.size() / 2)},
        {"the last byte changed", flipped(bytes.size() - 1)},
        {"the format changed", flipped(8)},
        {"another kind of file", flipped(0)},
        {"the header alone", bytes.substr(0, snapshotfile::snapshotHeaderSize)},
    };
    test::TempDir dir;
    const fs::path file = dir / "offline-search.snapshot";
    for (const auto& [name, damaged] : cases) {
        EXPECT_FALSE(SearchSnapshot::fromBytes(damaged)) << name;
        // Mapped, the same checks read the file itself.
        test::writeFile(file, damaged);
        EXPECT_FALSE(SearchSnapshot::open(file, anOrigin)) << name;
    }
    test::writeFile(file, bytes);
    EXPECT_TRUE(SearchSnapshot::open(file, anOrigin));
}

// The rows of a query as text, to compare answers; none when the snapshot
// gives none.
std::optional<std::string> answerOf(const std::optional<std::vector<SearchSnapshot::Row>>& rows) {
    if (!rows) return std::nullopt;
    std::string text;
    for (const SearchSnapshot::Row& row : *rows)
        text += row.item.title + " " + std::to_string(row.score.value_or(-1)) + " " + row.family.value_or("") + " " +
                (row.command ? row.command->title : "") + "\n";
    return text;
}

// A snapshot of a few hundred items, over several hundred blocks, and a
// title a query prints with where it is stored: a text field of exactly
// that title, in its item's record or its command's, both read for its row.
struct BlockFixture {
    std::vector<SearchItem> items = test::syntheticItems(400);
    std::string bytes = SearchSnapshot::encode(
        anOrigin, test::RankerSetup().make(test::indexOf(items, Synonyms::standard())), catalogOf(items));
    std::uint64_t sectionsEnd = snapshotfile::sectionsEnd(bytes);
    std::string title = items[200].title;
    std::size_t titleAt = test::textFieldAt(bytes, title);
};

// A byte damaged after the file was written: a query that reads its block
// gives no answer, and the snapshot no longer vouches for itself, so that
// the caller asks the whole index and writes the file again; the block
// table, the header and the size are checked when the file is opened.
TEST(SearchSnapshot, ADamagedBlockIsRefusedWhenAQueryReadsIt) {
    const BlockFixture f;
    ASSERT_NE(f.titleAt, std::string::npos);
    ASSERT_GT(f.titleAt, f.bytes.size() / 8) << "the title lies deep in the file";
    const auto flipped = [&](std::size_t at) {
        std::string damaged = f.bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        return damaged;
    };
    std::string swapped = f.bytes;
    std::swap_ranges(swapped.begin() + static_cast<std::ptrdiff_t>(f.sectionsEnd),
                     swapped.begin() + static_cast<std::ptrdiff_t>(f.sectionsEnd + 8),
                     swapped.begin() + static_cast<std::ptrdiff_t>(f.sectionsEnd + 8));
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"a byte of the title the query prints", flipped(f.titleAt + 1), true},
        {"a byte of the block table", flipped(f.sectionsEnd + (f.bytes.size() - f.sectionsEnd) / 2), false},
        {"two sums of the block table swapped", swapped, false},
        {"the checksum of the block table", flipped(32), false},
        {"where the sections end", flipped(24), false},
        {"the block size", flipped(13), false},
        {"cut short by the last block's sum", f.bytes.substr(0, f.bytes.size() - 8), false},
        {"the block table lost", f.bytes.substr(0, f.sectionsEnd), false},
    };
    test::TempDir dir;
    const fs::path file = dir / "offline-search.snapshot";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file, c.bytes);
        for (const auto& snapshot : {SearchSnapshot::fromBytes(c.bytes), SearchSnapshot::open(file, anOrigin)}) {
            ASSERT_EQ(snapshot.has_value(), c.opens);
            if (!snapshot) continue;
            EXPECT_TRUE(snapshot->intact());
            EXPECT_FALSE(snapshot->rank(f.title, SearchScope::all(), 5));
            EXPECT_FALSE(snapshot->intact());
            // Read again, the block fails again.
            EXPECT_FALSE(snapshot->rank(f.title, SearchScope::all(), 5));
        }
    }
    const auto intact = SearchSnapshot::fromBytes(f.bytes);
    ASSERT_TRUE(intact);
    const auto rows = intact->rank(f.title, SearchScope::all(), 5);
    ASSERT_TRUE(rows && !rows->empty());
    EXPECT_EQ(rows->front().item.title, f.title);
    EXPECT_TRUE(intact->intact());
}

// Every block in turn damaged: whatever a query reads is checked first, so
// each query answers as over the intact file or gives none and the
// snapshot no longer vouches for itself; never other rows.
TEST(SearchSnapshot, EveryBlockIsCheckedBeforeAQueryUsesIt) {
    const BlockFixture f;
    const KeyStroke stroke = *ShortcutQuery::parseStroke("cmd+1");
    const std::function<std::optional<std::string>(const SearchSnapshot&)> queries[] = {
        [&](const SearchSnapshot& s) { return answerOf(s.rank(f.title, SearchScope::all(), 7)); },
        [](const SearchSnapshot& s) { return answerOf(s.rank("re", SearchScope::fxPlugins(), 7)); },
        [](const SearchSnapshot& s) { return answerOf(s.rank("", SearchScope::categories({"Edit"}), 7)); },
        [&](const SearchSnapshot& s) { return answerOf(s.keyBinding(stroke, 7)); },
        [](const SearchSnapshot& s) -> std::optional<std::string> {
            const auto filter = s.categoryFilter("ed");
            if (!filter) return std::nullopt;
            std::string text = filter->text;
            for (const std::string& category : filter->categories) text += "|" + category;
            return text;
        },
    };
    const auto intact = SearchSnapshot::fromBytes(f.bytes);
    ASSERT_TRUE(intact);
    std::vector<std::optional<std::string>> expected;
    for (const auto& query : queries) {
        expected.push_back(query(*intact));
        ASSERT_TRUE(expected.back());
    }

    std::size_t refusedAtOpen = 0, refusedByAQuery = 0;
    for (std::size_t from = snapshotfile::snapshotHeaderSize; from < f.sectionsEnd;
         from = (from / snapshotfile::blockSize + 1) * snapshotfile::blockSize) {
        const std::size_t to =
            std::min<std::size_t>((from / snapshotfile::blockSize + 1) * snapshotfile::blockSize, f.sectionsEnd);
        std::string damaged = f.bytes;
        damaged[(from + to) / 2] = static_cast<char>(damaged[(from + to) / 2] ^ 0x5A);
        const auto snapshot = SearchSnapshot::fromBytes(damaged);
        if (!snapshot) {
            ++refusedAtOpen;
            continue;
        }
        bool refused = false;
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            const std::optional<std::string> answer = queries[q](*snapshot);
            if (answer == expected[q]) continue;
            EXPECT_FALSE(answer) << "query " << q << ", a byte changed at " << (from + to) / 2;
            EXPECT_FALSE(snapshot->intact()) << "query " << q << ", a byte changed at " << (from + to) / 2;
            refused = true;
        }
        refusedByAQuery += refused;
    }
    EXPECT_GT(refusedAtOpen, 0u);
    EXPECT_GT(refusedByAQuery, 0u);
}

// An input is known by its identity, taken from the file without reading
// it: what is not a regular file within the bound is missing, and a FIFO
// does not hold the caller.
TEST(SearchSnapshot, ASourceIsTheIdentityOfARegularFileWithinItsBound) {
    test::TempDir dir;
    const std::string bytes(3 * 65536 + 7, 'x');
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::size_t limit;
        bool exists;
    } cases[] = {
        {"a file", [&](const fs::path& p) { test::writeFile(p, bytes); }, bytes.size(), true},
        {"an empty file", [](const fs::path& p) { test::writeFile(p, ""); }, 10, true},
        {"a file past its bound", [&](const fs::path& p) { test::writeFile(p, bytes); }, bytes.size() - 1, false},
        {"a FIFO", [](const fs::path& p) { test::makeFifo(p); }, 10, false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, 10, false},
        {"nothing", [](const fs::path&) {}, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        c.make(path);
        SearchSnapshot::Source source;
        ASSERT_TRUE(test::returnsWithoutAWriter(path, [&] { source = SearchSnapshot::Source::at(path, c.limit); }));
        SearchSnapshot::Source expected{.name = c.name};
        if (c.exists) {
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            expected = {.name = c.name,
                        .exists = true,
                        .device = info.st_dev,
                        .inode = info.st_ino,
                        .size = static_cast<std::uint64_t>(info.st_size),
                        .modified = info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
        }
        EXPECT_EQ(source, expected);
    }

    // What the writer saw of the file it put in place names that file, and
    // no longer the path once another writer's file is renamed over it.
    const fs::path written = dir / "catalog-cache-cubase-14.json";
    const struct stat status = AtomicFile::write(bytes, written, 0600);
    const SearchSnapshot::Source ours = SearchSnapshot::Source::of(written.filename().string(), status);
    EXPECT_EQ(ours, SearchSnapshot::Source::at(written, bytes.size()));
    AtomicFile::write(bytes, written, 0600);
    EXPECT_NE(ours, SearchSnapshot::Source::at(written, bytes.size())) << "another writer's file, same bytes";
}

// A file whose header and block sums hold but whose sections do not, as
// one written by hand would be: every value of it in turn replaced, the
// file sealed again. Opening and every query stay inside the bytes there are,
// and a query that answers keeps to its limit.
TEST(SearchSnapshot, SectionsThatDoNotHoldTogetherAreReadWithinTheirBytes) {
    const std::vector<SearchItem> items = {
        test::commandItem("Edit", "Undo"),         test::commandItem("Edit", "Set Marker 1"),
        test::commandItem("Edit", "Set Marker 2"), test::commandItem("Process Plug-in", "R1"),
        test::pluginItem("R1", "Reverb"),          test::macroItem(1, "Tidy Up")};
    const std::string bytes = SearchSnapshot::encode(
        anOrigin, test::RankerSetup().make(test::indexOf(items, Synonyms::standard())), catalogOf(items));
    ASSERT_TRUE(SearchSnapshot::fromBytes(bytes));
    const std::size_t sectionsEnd = snapshotfile::sectionsEnd(bytes);
    const auto sealed = [&](const std::string& file) { return snapshotfile::sealed(file.substr(0, sectionsEnd)); };
    const std::pair<const char*, SearchScope> queries[] = {{"undo", SearchScope::all()},
                                                           {"set 1", SearchScope::all()},
                                                           {"rev", SearchScope::fxPlugins()},
                                                           {"tidy", SearchScope::macros()},
                                                           {"", SearchScope::categories({"Edit"})}};
    const KeyStroke stroke = *ShortcutQuery::parseStroke("cmd+1");
    std::size_t opened = 0;
    for (std::size_t at = snapshotfile::snapshotHeaderSize; at + 4 <= sectionsEnd; at += 4)
        for (const std::uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 1u, 0u}) {
            std::string damaged = bytes;
            std::memcpy(damaged.data() + at, &value, sizeof value);
            const auto snapshot = SearchSnapshot::fromBytes(sealed(damaged));
            if (!snapshot) continue;
            ++opened;
            for (const auto& [text, scope] : queries) {
                const auto rows = snapshot->rank(text, scope, 3);
                EXPECT_LE(rows.value_or(std::vector<SearchSnapshot::Row>{}).size(), 3u) << at;
            }
            EXPECT_LE(snapshot->keyBinding(stroke, 2).value_or(std::vector<SearchSnapshot::Row>{}).size(), 2u) << at;
            (void)snapshot->categoryFilter("ed");
        }
    // Most values are texts and scores, which any bytes may be.
    EXPECT_GT(opened, 0u);
}

// What a snapshot says it was made from changes with every input of
// offline find, and only with them.
TEST(SearchSnapshot, TheOriginChangesWithEveryInput) {
    test::TempDir dir;
    const AppPaths paths{.root = dir / "data", .cacheRoot = dir / "cache"};
    fs::create_directories(paths.root);
    const SearchSnapshot::Source cache{.name = "catalog-cache-cubase-14.json", .exists = true, .inode = 7, .size = 2};
    const auto origin = [&] { return SearchSnapshot::Origin::current(paths, cache, offered); };
    const SearchSnapshot::Origin before = origin();
    EXPECT_EQ(before.build, builtBuildNumber());
    EXPECT_EQ(before.appTitles.size(), std::size(EnumTraits<AppAction>::cases));
    EXPECT_FALSE(before.library.exists);
    EXPECT_EQ(origin(), before);

    for (const fs::path& file : {paths.library(), paths.macros(), paths.chains()}) {
        SCOPED_TRACE(file.filename().string());
        test::writeFile(file, "{\"schema\":1}");
        const SearchSnapshot::Origin written = origin();
        EXPECT_NE(written, before);
        EXPECT_EQ(origin(), written);
        test::writeFile(file, "{\"schema\": 1}");
        EXPECT_NE(origin(), written);
        fs::remove(file);
        EXPECT_EQ(origin(), before);
    }
    SearchSnapshot::Source otherCache = cache;
    otherCache.name = "catalog-cache-cubase-15.json";
    EXPECT_NE(SearchSnapshot::Origin::current(paths, otherCache, offered), before);

    // A snapshot written where the menu map was offered holds Build Menu
    // Map: where it is not, that snapshot is of other inputs.
    const SearchSnapshot::Origin withoutMenuMap =
        SearchSnapshot::Origin::current(paths, cache, SearchIndexFactory::MenuMapOffer::unavailable);
    EXPECT_NE(withoutMenuMap, before);
    EXPECT_EQ(withoutMenuMap.appTitles.size(), before.appTitles.size() - 1);
    EXPECT_EQ(std::ranges::count(withoutMenuMap.appTitles, "Build Menu Map"), 0);
}

// A document that changes while the snapshot is made would leave a file
// that names the new document but holds the old one: it is not written.
TEST(SearchSnapshot, NoFileIsWrittenWhenADocumentChangedMeanwhile) {
    test::TempDir dir;
    const AppPaths paths{.root = dir / "data", .cacheRoot = dir / "cache"};
    fs::create_directories(paths.root);
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo")};
    const Ranker ranker = test::RankerSetup().make(test::indexOf(items));
    const auto origin = SearchSnapshot::Origin::current(paths, {.name = "catalog-cache-x.json"}, offered);

    test::writeFile(paths.macros(), "{\"schema\":1,\"macros\":[]}");
    SearchSnapshot::write(*paths.searchSnapshot(), paths, origin, ranker, catalogOf(items));
    EXPECT_FALSE(fs::exists(*paths.searchSnapshot()));

    fs::remove(paths.macros());
    SearchSnapshot::write(*paths.searchSnapshot(), paths, origin, ranker, catalogOf(items));
    EXPECT_TRUE(SearchSnapshot::open(*paths.searchSnapshot(), origin));
}

// The bound that lets a file be refused unread must never refuse a real
// snapshot: catalogs shaped to make the file large, each within it.
TEST(SearchSnapshot, CatalogsOfEveryShapeStayWithinTheLargestFile) {
    const auto command = [](std::int64_t id, std::string category, std::string title,
                            std::vector<std::string> keys = {}) {
        return Command::make(id, {std::move(category), "Name " + std::to_string(id)}, std::move(title),
                             std::move(keys));
    };
    // Two-byte letters, a word each, so that every pair of initials is new.
    const auto letter = [](std::size_t n) {
        const auto code = static_cast<char32_t>(0x100 + n % 0x500);
        return std::string{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    };
    const struct {
        const char* name;
        std::function<Catalog()> make;
    } shapes[] = {
        {"many commands with short titles",
         [&] {
             Catalog catalog;
             for (std::int64_t i = 0; i < 20000; ++i) catalog.commands.push_back(command(i, "C", std::to_string(i)));
             return catalog;
         }},
        {"titles of one-letter words",
         [&] {
             Catalog catalog;
             for (std::int64_t i = 0; i < 3000; ++i) {
                 std::string title;
                 for (std::int64_t w = 0; w < 26; ++w)
                     title += std::string(title.empty() ? "" : " ") + char('a' + (i + w * 7) % 26);
                 catalog.commands.push_back(command(i, std::string(1, char('a' + i % 26)), title));
             }
             return catalog;
         }},
        {"a letter of its own for every word",
         [&] {
             Catalog catalog;
             for (std::size_t i = 0; i < 3000; ++i) {
                 std::string title;
                 for (std::size_t w = 0; w < 12; ++w) title += (w ? " " : "") + letter(i * 13 + w * 101);
                 catalog.commands.push_back(command(static_cast<std::int64_t>(i), letter(i), title));
             }
             return catalog;
         }},
        {"many key bindings",
         [&] {
             Catalog catalog;
             for (std::int64_t i = 0; i < 5000; ++i) {
                 std::vector<std::string> keys;
                 for (char k = 'A'; k < 'I'; ++k) keys.push_back(std::string("Ctrl+") + k);
                 catalog.commands.push_back(command(i, "K", "K " + std::to_string(i), keys));
             }
             return catalog;
         }},
        {"plug-ins in collections",
         [&] {
             Catalog catalog;
             std::vector<std::string> uids;
             for (int i = 0; i < 3000; ++i) {
                 const std::string uid = "U" + std::to_string(i);
                 uids.push_back(uid);
                 catalog.plugins.push_back(Plugin::make(uid, "Plug " + std::to_string(i), "V" + std::to_string(i % 40),
                                                        {"Fx", "EQ", "Dynamics", "Filter", "Mastering"},
                                                        PluginFormat::vst3, std::nullopt,
                                                        {"Favourites", "Mixing", "Mastering Chain"}));
             }
             for (const char* name : {"Favourites", "Mixing", "Mastering Chain"})
                 catalog.collections.push_back(PluginCollection::make(name, "", uids));
             return catalog;
         }},
    };
    test::TempDir dir;
    const AppPaths paths{.root = dir / "data", .cacheRoot = dir / "cache"};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Catalog catalog = shape.make();
        const std::string cache = CatalogCache::make(catalog, {}).encoded();
        const auto origin = SearchSnapshot::Origin::current(
            paths, {.name = "catalog-cache-cubase-14.json", .exists = true, .size = cache.size()}, offered);
        const Ranker ranker = OfflineSearch::ranker(catalog, OfflineSearch::Documents::load(paths),
                                                    *dateFromSecondsSince1970(1718000000), offered);
        const std::size_t size = SearchSnapshot::encode(origin, ranker, catalog).size();
        EXPECT_LE(size, SearchSnapshot::largestFile(origin)) << size << " bytes from a cache of " << cache.size();
    }
}

// A file is opened only when it holds the snapshot of the inputs asked
// for; one larger than such a snapshot can be is refused from its size
// and header, not read.
TEST(SearchSnapshot, OpensTheSnapshotOfItsInputsAndReadsNoFileTooLargeForOne) {
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo"), test::pluginItem("P1", "Reverb")};
    const std::string bytes =
        SearchSnapshot::encode(anOrigin, test::RankerSetup().make(test::indexOf(items)), catalogOf(items));
    constexpr std::uint64_t large = 2ull << 30;
    std::string claimingLarge = bytes.substr(0, snapshotfile::snapshotHeaderSize);
    std::memcpy(claimingLarge.data() + 16, &large, sizeof large);
    SearchSnapshot::Origin otherLibrary = anOrigin;
    otherLibrary.library = {.name = "library.json", .exists = true, .inode = 12, .size = 2};

    const struct {
        const char* name;
        std::function<void(const fs::path&)> write;
        SearchSnapshot::Origin origin;
        bool opens;
    } cases[] = {
        {"the snapshot of these inputs", [&](const fs::path& file) { test::writeFile(file, bytes); }, anOrigin, true},
        {"made from other inputs", [&](const fs::path& file) { test::writeFile(file, bytes); }, otherLibrary, false},
        {"2 GB of zeros", [&](const fs::path& file) { test::writeSparseFile(file, "", large); }, anOrigin, false},
        {"a header claiming 2 GB", [&](const fs::path& file) { test::writeSparseFile(file, claimingLarge, large); },
         anOrigin, false},
        {"a snapshot with 2 GB after it", [&](const fs::path& file) { test::writeSparseFile(file, bytes, large); },
         anOrigin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / "offline-search.snapshot";
        c.write(file);
        const auto snapshot = SearchSnapshot::open(file, c.origin);
        EXPECT_EQ(snapshot.has_value(), c.opens);
        EXPECT_LT(test::cachedBytes(file), 16u << 20);
    }
}

// A snapshot names each input by its identity: one that differs in any
// field, for the catalog cache or a document, is another file or the same
// file changed, and the snapshot is not opened for it.
TEST(SearchSnapshot, OpensOnlyForTheIdentitiesOfItsInputs) {
    const SearchSnapshot::Source file{.name = "catalog-cache-cubase-14.json",
                                      .exists = true,
                                      .device = 2049,
                                      .inode = 5243021,
                                      .size = 254342,
                                      .modified = 1718000000'123456789};
    SearchSnapshot::Origin made = anOrigin;
    made.catalogCache = file;
    made.library = file;
    made.library.name = "library.json";
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo")};
    test::TempDir dir;
    const fs::path snapshot = dir / "offline-search.snapshot";
    test::writeFile(snapshot,
                    SearchSnapshot::encode(made, test::RankerSetup().make(test::indexOf(items)), catalogOf(items)));
    ASSERT_TRUE(SearchSnapshot::open(snapshot, made));

    const std::pair<const char*, std::function<void(SearchSnapshot::Source&)>> changes[] = {
        {"another device", [](SearchSnapshot::Source& s) { ++s.device; }},
        {"another inode", [](SearchSnapshot::Source& s) { ++s.inode; }},
        {"another size", [](SearchSnapshot::Source& s) { --s.size; }},
        {"written a nanosecond later", [](SearchSnapshot::Source& s) { ++s.modified; }},
        {"written a second earlier", [](SearchSnapshot::Source& s) { s.modified -= 1'000'000'000; }},
        {"gone", [](SearchSnapshot::Source& s) { s = {.name = s.name}; }},
        {"another name", [](SearchSnapshot::Source& s) { s.name += "x"; }},
    };
    for (const auto& [name, change] : changes)
        for (SearchSnapshot::Source SearchSnapshot::Origin::*input :
             {&SearchSnapshot::Origin::catalogCache, &SearchSnapshot::Origin::library}) {
            SCOPED_TRACE(name);
            SearchSnapshot::Origin now = made;
            change(now.*input);
            EXPECT_FALSE(SearchSnapshot::open(snapshot, now)) << (now.*input).name;
        }
}

// Another program cuts the snapshot short after it was opened: the
// queries go on within the bytes, and the snapshot no longer vouches for
// what they answer.
TEST(SearchSnapshot, ASnapshotCutShortWhileOpenIsNoLongerIntact) {
    const std::vector<SearchItem> items = {test::commandItem("Edit", "Undo"), test::commandItem("Edit", "Redo"),
                                           test::pluginItem("P1", "Reverb")};
    const std::string bytes =
        SearchSnapshot::encode(anOrigin, test::RankerSetup().make(test::indexOf(items)), catalogOf(items));
    for (const std::size_t cut : {std::size_t{0}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        test::TempDir dir;
        const fs::path file = dir / "offline-search.snapshot";
        test::writeFile(file, bytes);
        const auto snapshot = SearchSnapshot::open(file, anOrigin);
        ASSERT_TRUE(snapshot);
        const auto before = snapshot->rank("undo", SearchScope::all(), 3);
        ASSERT_TRUE(before);
        ASSERT_FALSE(before->empty());
        EXPECT_TRUE(snapshot->intact());

        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(cut)), 0);
        (void)snapshot->rank("undo", SearchScope::all(), 3);
        (void)snapshot->keyBinding(*ShortcutQuery::parseStroke("cmd+1"), 3);
        EXPECT_FALSE(snapshot->intact());
    }
}

}  // namespace
}  // namespace vexmoor
