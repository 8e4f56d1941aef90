#include "PaletteCore/CLI/SearchSnapshot.hpp"

#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "PaletteCore/Support/Checksum.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <sys/stat.h>

#include <limits>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace vexmoor {

namespace fs = std::filesystem;

namespace {

// Items that must be indexed together or not at all, for the index to come
// out alike: the commands one family could claim (those that differ at one
// number or "x" word only, within a category), and each "Process Plug-in"
// command with the plug-ins of its uid. Every item's group, -1 alone.
std::vector<std::int32_t> groupsOf(const std::vector<SearchItem>& items, std::int32_t& groupCount) {
    const std::size_t n = items.size();
    std::vector<std::int32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](std::int32_t i) {
        while (parent[static_cast<std::size_t>(i)] != i) {
            const std::int32_t up = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
            parent[static_cast<std::size_t>(i)] = up;
            i = up;
        }
        return i;
    };
    const auto join = [&](std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };

    std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>> firstWithKey;
    std::unordered_map<std::string, std::vector<std::int32_t>, StringHash, std::equal_to<>> pluginsOfUID;
    for (std::size_t i = 0; i < n; ++i)
        if (const auto* plugin = items[i].ref.as<ItemRef::PluginRef>())
            pluginsOfUID[unicode::uppercased(plugin->uid)].push_back(static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < n; ++i) {
        const auto item = static_cast<std::int32_t>(i);
        if (const auto uid = items[i].processPluginUID())
            if (const auto found = pluginsOfUID.find(std::string_view(*uid)); found != pluginsOfUID.end())
                for (std::int32_t plugin : found->second) join(item, plugin);
        const auto* command = items[i].kind.as<SearchItem::Kind::CommandCase>();
        const CommandKey* key = items[i].ref.commandKey();
        if (!command || command->kind == CommandKind::processPlugin || !key) continue;
        // Only a name with a digit, an x or a character beyond ASCII can
        // hold a number or an "x" word: the others are not normalized.
        if (std::none_of(key->name.begin(), key->name.end(), [](char c) {
                return (c >= '0' && c <= '9') || c == 'x' || c == 'X' || static_cast<unsigned char>(c) >= 0x80;
            }))
            continue;
        const std::vector<NormalizedWord> words = TextNormalizer::words(key->name);
        const std::string category = unicode::nfc(key->category);
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (!words[p].number && words[p].text != "x") continue;
            std::string text = category + '\x01';
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (w > 0) text.push_back(' ');
                text.append(w == p ? std::string_view("#") : std::string_view(words[w].text));
            }
            const auto [it, added] = firstWithKey.try_emplace(std::move(text), item);
            if (!added) join(item, it->second);
        }
    }

    std::vector<std::int32_t> size(n, 0);
    for (std::size_t i = 0; i < n; ++i) ++size[static_cast<std::size_t>(find(static_cast<std::int32_t>(i)))];
    std::vector<std::int32_t> groupOfRoot(n, -1);
    std::vector<std::int32_t> group(n, -1);
    groupCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto root = static_cast<std::size_t>(find(static_cast<std::int32_t>(i)));
        if (size[root] < 2) continue;
        if (groupOfRoot[root] < 0) groupOfRoot[root] = groupCount++;
        group[i] = groupOfRoot[root];
    }
    return group;
}

// A document refused unread counts as absent, as the documents read it.
SearchSnapshot::Source documentSource(const fs::path& path) {
    return SearchSnapshot::Source::at(path, SchemaJSON::maxFileBytes);
}

}  // namespace

SearchSnapshot::Source SearchSnapshot::Source::at(const fs::path& path, std::size_t limit) {
    const fileio::OpenedFile opened = fileio::openBounded(path, limit);
    struct stat status {};
    if (!opened.fd || ::fstat(opened.fd.get(), &status) != 0) return {.name = path.filename().string()};
    return of(path.filename().string(), status);
}

SearchSnapshot::Source SearchSnapshot::Source::of(std::string name, const struct stat& status) {
    return {.name = std::move(name),
            .exists = true,
            .device = static_cast<std::uint64_t>(status.st_dev),
            .inode = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

SearchSnapshot::Origin SearchSnapshot::Origin::current(const AppPaths& paths, Source catalogCache,
                                                       SearchIndexFactory::MenuMapOffer menuMap) {
    Origin origin{.build = std::string(builtBuildNumber()),
                  .catalogCache = std::move(catalogCache),
                  .library = documentSource(paths.library()),
                  .macros = documentSource(paths.macros()),
                  .chains = documentSource(paths.chains())};
    for (const AppAction action : SearchIndexFactory::offeredActions(menuMap))
        origin.appTitles.push_back(SearchIndexFactory::title(action));
    return origin;
}

std::string SearchSnapshot::encode(const Origin& origin, const Ranker& ranker, const Catalog& catalog) {
    using namespace snapshotfile;
    const SearchIndex& index = ranker.index();
    const std::vector<SearchItem>& items = index.items();
    const std::size_t n = items.size();
    SectionWriter w;
    w.out().assign(snapshotHeaderSize, '\0');
    w.text(origin.build);
    for (const Source* source : {&origin.catalogCache, &origin.library, &origin.macros, &origin.chains})
        putSource(w, *source);
    w.value<std::uint64_t>(origin.appTitles.size());
    for (const std::string& title : origin.appTitles) w.text(title);
    // The index's synonyms as built, by word in byte order: building them
    // again costs more than the rest of a small query, which looks up only
    // its own words.
    std::vector<std::string> synonymWords;
    for (const auto& [word, targets] : index.synonyms().targetMap()) synonymWords.push_back(word);
    std::sort(synonymWords.begin(), synonymWords.end());
    std::vector<std::uint64_t> targetOffsets{0};
    RecordWriter targetRecords;
    for (const std::string& word : synonymWords) {
        const std::vector<Synonyms::Target>& targets = index.synonyms().targets(word);
        targetRecords.value<std::uint32_t>(static_cast<std::uint32_t>(targets.size()));
        for (const Synonyms::Target& target : targets) {
            targetRecords.value<std::uint8_t>(static_cast<std::uint8_t>(target.scope));
            targetRecords.texts(target.words);
        }
        targetOffsets.push_back(targetRecords.size());
    }
    putTexts(w, synonymWords);
    w.column(targetOffsets);
    w.text(targetRecords.out());

    // The catalog's first command of each key, as the rows take it.
    std::unordered_map<CommandKey, std::int32_t> commandOfKey;
    for (std::size_t c = 0; c < catalog.commands.size(); ++c)
        commandOfKey.try_emplace(catalog.commands[c].key, static_cast<std::int32_t>(c));
    std::unordered_map<std::int32_t, std::int32_t> storedCommand;
    std::vector<std::uint64_t> commandOffsets{0};
    RecordWriter commandRecords;
    const auto store = [&](std::int32_t c) {
        const auto [stored, added] = storedCommand.try_emplace(c, static_cast<std::int32_t>(storedCommand.size()));
        if (added) {
            putCommand(commandRecords, catalog.commands[static_cast<std::size_t>(c)]);
            commandOffsets.push_back(commandRecords.size());
        }
        return stored->second;
    };

    std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>> categoryOf;
    std::vector<std::string> categoryNames = index.categories();
    std::vector<std::int32_t> category(n, -1);
    ListColumns categoryLists;
    for (std::size_t k = 0; k < categoryNames.size(); ++k) {
        const auto& list = index.itemsInCategory(categoryNames[k]);
        for (std::int32_t i : list) category[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(k);
        categoryLists.add(list);
    }

    std::vector<std::uint64_t> itemOffsets{0};
    RecordWriter itemRecords;
    std::vector<std::uint8_t> flags(n, 0);
    std::vector<std::int32_t> family(n, -1);
    std::vector<std::int32_t> command(n, -1);
    std::vector<double> parts;
    parts.reserve(n * partCount);
    std::vector<double> boostBound(n);
    std::vector<std::uint32_t> nameLength(n, noName);
    for (std::size_t i = 0; i < n; ++i) {
        const SearchItem& item = items[i];
        const auto at = static_cast<std::int32_t>(i);
        putItem(itemRecords, item);
        itemOffsets.push_back(itemRecords.size());
        std::uint8_t f = 0;
        if (item.isFXPlugin()) f |= fxPluginFlag;
        if (item.isInstrumentPlugin()) f |= instrumentFlag;
        if (item.kind.tag() == SearchItem::Kind::Case::chain) f |= chainFlag;
        if (item.isMacro()) f |= macroFlag;
        if (index.itemIsMergedProcessPlugin()[i]) f |= mergedFlag;
        if (ranker.isDimmed(at)) f |= dimmedFlag;
        flags[i] = f;
        if (const CommandFamily* of = index.familyOf(at))
            family[i] = static_cast<std::int32_t>(of - index.families().data());
        if (const CommandKey* key = item.ref.commandKey())
            if (const auto found = commandOfKey.find(*key); found != commandOfKey.end())
                command[i] = store(found->second);
        const ScoreBreakdown asFamily = ranker.breakdown(at, 0, true);
        const ScoreBreakdown asMember = ranker.breakdown(at, 0, false);
        for (double part : {asFamily.context, asFamily.prior, asFamily.learning, asMember.learning, asFamily.favorite,
                            asFamily.availability})
            parts.push_back(part);
        boostBound[i] = std::max(asFamily.total(), asMember.total());
        for (std::int32_t f = index.itemFieldStart()[i]; f < index.itemFieldEnd()[i]; ++f) {
            const auto field = static_cast<std::size_t>(f);
            const SearchIndex::FieldKind kind = index.fieldKind()[field];
            if (kind != SearchIndex::FieldKind::title && kind != SearchIndex::FieldKind::alias) continue;
            nameLength[i] = std::min(nameLength[i], static_cast<std::uint32_t>(index.fieldCoverableLength()[field]));
        }
    }
    std::vector<std::pair<std::uint64_t, std::int32_t>> exact;
    for (const auto& [key, list] : index.exactKeys())
        for (const std::int32_t i : list) exact.emplace_back(checksum64(key), i);
    std::sort(exact.begin(), exact.end());
    std::vector<std::uint64_t> exactKeys;
    std::vector<std::int32_t> exactItems;
    for (const auto& [key, i] : exact) {
        exactKeys.push_back(key);
        exactItems.push_back(i);
    }
    w.value<std::uint64_t>(n);
    w.column(itemOffsets);
    w.text(itemRecords.out());
    w.column(flags);
    w.column(family);
    std::int32_t groupCount = 0;
    const std::vector<std::int32_t> group = groupsOf(items, groupCount);
    w.column(group);
    w.column(category);
    w.column(command);
    w.column(parts);
    w.column(boostBound);
    w.column(nameLength);
    w.column(exactKeys);
    w.column(exactItems);

    const auto vocabCount = static_cast<std::size_t>(index.vocabCount());
    std::vector<std::uint32_t> vocabStart(index.vocabStart().begin(), index.vocabStart().end());
    vocabStart.push_back(static_cast<std::uint32_t>(index.vocabChars().size()));
    std::vector<char32_t> vocabChars(index.vocabChars().begin(), index.vocabChars().end());
    std::vector<std::uint8_t> hasNumber(vocabCount);
    std::vector<std::int64_t> number(vocabCount);
    ListColumns postings;
    for (std::size_t v = 0; v < vocabCount; ++v) {
        // Entries are stored in id order, each right after the one before.
        if (index.vocabStart()[v] + index.vocabLength()[v] != static_cast<std::int32_t>(vocabStart[v + 1]))
            throw std::logic_error("vocabulary entries out of order");
        hasNumber[v] = index.vocabNumber()[v].has_value();
        number[v] = index.vocabNumber()[v].value_or(0);
        postings.add(index.itemsWith(static_cast<std::int32_t>(v)));
    }
    w.column(vocabStart);
    w.column(vocabChars);
    w.column(hasNumber);
    w.column(number);
    w.column(index.vocabMask());
    putLists(w, postings);
    // Beside each item of an entry, the field of most weight that holds it:
    // items come in order, as they do in each entry's list.
    std::vector<std::uint8_t> postingFields(postings.values.size());
    std::vector<std::uint32_t> next(postings.start.begin(), postings.start.end() - 1);
    std::vector<std::int32_t> lastItem(vocabCount, -1);
    std::vector<std::uint32_t> posting(vocabCount);
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t f = index.itemFieldStart()[i]; f < index.itemFieldEnd()[i]; ++f) {
            const auto field = static_cast<std::size_t>(f);
            const SearchIndex::FieldKind kind = index.fieldKind()[field];
            const auto hold = [&](std::int32_t vocab) {
                const auto e = static_cast<std::size_t>(vocab);
                if (lastItem[e] != static_cast<std::int32_t>(i)) {
                    lastItem[e] = static_cast<std::int32_t>(i);
                    posting[e] = next[e]++;
                    if (postings.values[posting[e]] != static_cast<std::int32_t>(i))
                        throw std::logic_error("postings out of step with fields");
                } else if (Matcher::fieldWeight(static_cast<SearchIndex::FieldKind>(postingFields[posting[e]])) >=
                           Matcher::fieldWeight(kind)) {
                    return;
                }
                postingFields[posting[e]] = static_cast<std::uint8_t>(kind);
            };
            for (std::int32_t w = index.fieldWordStart()[field]; w < index.fieldWordEnd()[field]; ++w)
                hold(index.fieldWords()[static_cast<std::size_t>(w)]);
            for (std::int32_t c = index.fieldCompoundStart()[field]; c < index.fieldCompoundEnd()[field]; ++c)
                hold(index.compoundVocab()[static_cast<std::size_t>(c)]);
        }
    w.column(postingFields);

    // Pairs of initials of neighbouring words in any field, as the index
    // finds acronyms.
    std::vector<std::tuple<std::uint64_t, std::int32_t, float, SearchIndex::FieldKind>> pairs;
    const auto initial = [&](std::int32_t word) -> std::uint64_t {
        return index.vocabChars()[static_cast<std::size_t>(
            index.vocabStart()[static_cast<std::size_t>(index.fieldWords()[static_cast<std::size_t>(word)])])];
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t f = index.itemFieldStart()[i]; f < index.itemFieldEnd()[i]; ++f)
            for (std::int32_t word = index.fieldWordStart()[static_cast<std::size_t>(f)] + 1;
                 word < index.fieldWordEnd()[static_cast<std::size_t>(f)]; ++word) {
                const SearchIndex::FieldKind kind = index.fieldKind()[static_cast<std::size_t>(f)];
                pairs.emplace_back(initial(word - 1) << 32 | initial(word), static_cast<std::int32_t>(i),
                                   Matcher::fieldWeight(kind), kind);
            }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    std::vector<std::uint64_t> initialPairs;
    ListColumns initialItems;
    std::vector<std::uint8_t> initialFields;
    std::vector<std::int32_t> list;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto& [pair, item, weight, kind] = pairs[p];
        // Each item once, with the field of most weight, which sorts last.
        if (p + 1 < pairs.size() && std::get<0>(pairs[p + 1]) == pair && std::get<1>(pairs[p + 1]) == item) continue;
        list.push_back(item);
        initialFields.push_back(static_cast<std::uint8_t>(kind));
        if (p + 1 == pairs.size() || std::get<0>(pairs[p + 1]) != pair) {
            initialPairs.push_back(pair);
            initialItems.add(list);
            list.clear();
        }
    }
    w.column(initialPairs);
    putLists(w, initialItems);
    w.column(initialFields);

    std::vector<std::vector<std::int32_t>> groupMembers(static_cast<std::size_t>(groupCount));
    for (std::size_t i = 0; i < n; ++i)
        if (group[i] >= 0) groupMembers[static_cast<std::size_t>(group[i])].push_back(static_cast<std::int32_t>(i));
    ListColumns groups;
    for (const auto& members : groupMembers) groups.add(members);
    putLists(w, groups);

    std::vector<std::string> labels;
    ListColumns members;
    for (const CommandFamily& f : index.families()) {
        labels.push_back(f.label);
        members.add(f.members);
    }
    putTexts(w, labels);
    putLists(w, members);
    putTexts(w, categoryNames);
    putLists(w, categoryLists);

    // Every command with keys, in catalog order, with the item of its key
    // (none for a hidden one) and its key's first command: what the rows of
    // a key combination show.
    std::vector<std::int32_t> keyedCommand, keyedItem, keyedFirst;
    for (std::size_t c = 0; c < catalog.commands.size(); ++c) {
        const Command& command = catalog.commands[c];
        if (command.keys.empty()) continue;
        keyedCommand.push_back(store(static_cast<std::int32_t>(c)));
        keyedItem.push_back(index.indexOf(ItemRef::command(command.key)).value_or(-1));
        keyedFirst.push_back(store(commandOfKey.at(command.key)));
    }
    w.column(keyedCommand);
    w.column(keyedItem);
    w.column(keyedFirst);
    w.column(commandOffsets);
    w.text(commandRecords.out());

    return sealed(std::move(w.out()));
}

void SearchSnapshot::write(const fs::path& file, const AppPaths& paths, const Origin& origin, const Ranker& ranker,
                           const Catalog& catalog) {
    const std::string bytes = encode(origin, ranker, catalog);
    if (documentSource(paths.library()) != origin.library || documentSource(paths.macros()) != origin.macros ||
        documentSource(paths.chains()) != origin.chains)
        return;
    AtomicFile::write(bytes, file, 0600);
}

SearchSnapshot::SearchSnapshot(std::unique_ptr<snapshotfile::Layout> layout) : layout_(std::move(layout)) {}
SearchSnapshot::SearchSnapshot(SearchSnapshot&&) noexcept = default;
SearchSnapshot& SearchSnapshot::operator=(SearchSnapshot&&) noexcept = default;
SearchSnapshot::~SearchSnapshot() = default;

std::optional<SearchSnapshot> SearchSnapshot::open(const fs::path& file, const Origin& origin) {
    const std::uint64_t largest = largestFile(origin);
    // A query reads a few parts of the file: only those are brought in.
    auto mapped = MappedFile::open(
        file,
        {.headSize = snapshotfile::snapshotHeaderSize,
         .accepts = [&](std::uint64_t size,
                        std::string_view header) { return size <= largest && snapshotfile::headerFits(header, size); }},
        MappedFile::Paging::asRead);
    if (!mapped) return std::nullopt;
    auto layout = std::make_unique<snapshotfile::Layout>();
    layout->mapped = std::move(mapped);
    layout->bytes = layout->mapped->bytes();
    auto snapshot = read(std::move(layout));
    if (!snapshot || snapshot->origin() != origin) return std::nullopt;
    return snapshot;
}

std::uint64_t SearchSnapshot::largestFile(const Origin& origin) {
    constexpr std::uint64_t allowance = 1 << 20, perInputByte = 32;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t inputs = origin.build.size();
    const auto add = [&](std::uint64_t size) { inputs = size > most - inputs ? most : inputs + size; };
    for (const Source* source : {&origin.catalogCache, &origin.library, &origin.macros, &origin.chains})
        add(source->size);
    for (const std::string& title : origin.appTitles) add(title.size());
    return inputs > (most - allowance) / perInputByte ? most : allowance + inputs * perInputByte;
}

std::optional<SearchSnapshot> SearchSnapshot::fromBytes(std::string bytes) {
    auto layout = std::make_unique<snapshotfile::Layout>();
    layout->owned = std::move(bytes);
    layout->bytes = layout->owned;
    return read(std::move(layout));
}

std::optional<SearchSnapshot> SearchSnapshot::read(std::unique_ptr<snapshotfile::Layout> layout) {
    // The header and the block table now; each block of the sections when
    // a read first needs it, so that a query brings in only what it reads.
    if (!snapshotfile::headerFits(layout->bytes, layout->bytes.size()) || !layout->check.attach(layout->bytes))
        return std::nullopt;
    try {
        layout->read();
    } catch (const snapshotfile::MalformedSnapshot&) {
        return std::nullopt;
    }
    return SearchSnapshot(std::move(layout));
}

const SearchSnapshot::Origin& SearchSnapshot::origin() const { return layout_->origin; }
std::int32_t SearchSnapshot::itemCount() const { return layout_->items; }
bool SearchSnapshot::intact() const {
    return (!layout_->mapped || layout_->mapped->intact()) && !layout_->check.failed();
}

}  // namespace vexmoor
