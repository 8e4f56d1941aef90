#include "PaletteCore/CLI/SearchSnapshot.hpp"

#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace vexmoor {
namespace snapshotfile {

using Row = SearchSnapshot::Row;

namespace {

// A word a query word may match as: itself, or a word of one of its
// synonyms.
struct QueryUnit {
    std::vector<char32_t> scalars;
    std::optional<std::int64_t> number;
};

std::vector<char32_t> scalarsOf(std::string_view text) {
    std::vector<char32_t> scalars;
    for (std::size_t pos = 0; pos < text.size();) scalars.push_back(unicode::decodeScalar(text, pos));
    return scalars;
}

QueryUnit unitOf(const NormalizedWord& word) { return {scalarsOf(word.text), word.number}; }

// A synonym's word as the query preparation takes it: its first normalized
// word, or the text as it is when it has none.
QueryUnit targetUnit(const std::string& text) {
    const std::vector<NormalizedWord> words = TextNormalizer::words(text);
    if (!words.empty()) return unitOf(words.front());
    return {scalarsOf(text), std::nullopt};
}

bool containsAt(std::span<const char32_t> word, std::span<const char32_t> unit, std::size_t at) {
    return at + unit.size() <= word.size() &&
           std::equal(unit.begin(), unit.end(), word.begin() + static_cast<std::ptrdiff_t>(at));
}

bool isSubsequence(std::span<const char32_t> unit, std::span<const char32_t> word) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < word.size() && j < unit.size(); ++i)
        if (word[i] == unit[j]) ++j;
    return j == unit.size();
}

}  // namespace

// The items one query word can reach, one bit each: those with a
// vocabulary entry that the word or one of its synonyms' words can score
// on (number for number, else as a prefix, from three characters on also
// inside, by a typo or as a subsequence), and those whose neighbouring
// words start with the word's first two letters.
std::vector<std::uint64_t> Layout::reachedBy(const NormalizedWord& word, const Synonyms& synonyms,
                                             std::span<const char32_t> chars) const {
    std::vector<std::uint64_t> reached((static_cast<std::size_t>(items) + 63) / 64, 0);
    const auto mark = [&](std::int32_t i) {
        reached[static_cast<std::size_t>(i) / 64] |= std::uint64_t{1} << (static_cast<std::size_t>(i) % 64);
    };
    std::vector<QueryUnit> units{unitOf(word)};
    if (!word.number)
        for (const Synonyms::Target& target : synonyms.targets(word.text))
            units.push_back(targetUnit(target.words.front()));

    TypoRows typo;
    const std::size_t vocabCount = vocabHasNumber.size();
    for (std::size_t v = 0; v < vocabCount; ++v) {
        const bool entryHasNumber = vocabHasNumber[v] != 0;
        const std::uint32_t from = vocabStart[v], to = vocabStart[v + 1];
        if (from > to || to > chars.size()) throw MalformedSnapshot{};
        const std::span<const char32_t> entry = chars.subspan(from, to - from);
        bool reaches = false;
        for (const QueryUnit& unit : units) {
            const std::size_t n = unit.scalars.size();
            if (unit.number) {
                reaches = entryHasNumber && vocabNumber[v] == *unit.number;
            } else if (!entryHasNumber && n > 0 && !entry.empty()) {
                const std::span<const char32_t> u = unit.scalars;
                reaches = containsAt(entry, u, 0) ||
                          (n >= 3 && ((n < entry.size() && std::search(entry.begin() + 1, entry.end(), u.begin(),
                                                                       u.end()) != entry.end()) ||
                                      (n != 3 && typo.typoPrefixMatches(u, entry, n < 8 ? 1 : 2)) ||
                                      (n < entry.size() && isSubsequence(u, entry))));
            }
            if (reaches) break;
        }
        if (reaches) forEachIn(postingStart, postings, v, mark);
    }

    const std::vector<char32_t> scalars = scalarsOf(word.text);
    if (!word.number && scalars.size() >= 2 && std::all_of(scalars.begin(), scalars.end(), unicode::isAlphabetic)) {
        const std::uint64_t pair = std::uint64_t{scalars[0]} << 32 | scalars[1];
        std::size_t lo = 0, hi = initialPairs.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (initialPairs[mid] < pair)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < initialPairs.size() && initialPairs[lo] == pair) forEachIn(initialStart, initialItems, lo, mark);
    }
    return reached;
}

std::optional<std::vector<SearchSnapshot::Row>> Layout::rank(std::string_view text, const SearchScope& scope,
                                                             std::size_t limit) const {
    const std::size_t n = static_cast<std::size_t>(items);
    const std::vector<NormalizedWord> words = TextNormalizer::tokenize(text, false).words;
    const std::size_t tokens = std::min(words.size(), PreparedQuery::maxWords);
    // As the ranker: an empty query in the `all` scope gives no rows.
    if ((tokens == 0 && scope.tag() == SearchScope::Case::all) || limit == 0) return std::vector<Row>{};

    // A `categories` scope's names, matched once per category, not per item.
    std::vector<std::uint8_t> wantedCategory;
    if (const auto* names = scope.categoryNames())
        for (std::size_t k = 0; k + 1 < categoryNameOffsets.size(); ++k) {
            const std::string_view name = slice(categoryNames, categoryNameOffsets, k);
            wantedCategory.push_back(std::any_of(names->begin(), names->end(), [&](const std::string& wanted) {
                return unicode::equal(wanted, name);
            }));
        }
    const auto inScope = [&](std::size_t i) {
        const std::uint8_t f = flags[i];
        switch (scope.tag()) {
            case SearchScope::Case::all:
                return true;
            case SearchScope::Case::fxPlugins:
                return (f & fxPluginFlag) != 0;
            case SearchScope::Case::instruments:
                return (f & instrumentFlag) != 0;
            case SearchScope::Case::chains:
                return (f & chainFlag) != 0;
            case SearchScope::Case::macros:
                return (f & macroFlag) != 0;
            case SearchScope::Case::categories: {
                const std::int32_t k = category[i];
                if (k < 0) return false;
                if (static_cast<std::size_t>(k) >= wantedCategory.size()) throw MalformedSnapshot{};
                return wantedCategory[static_cast<std::size_t>(k)] != 0;
            }
            case SearchScope::Case::items:
                throw MalformedSnapshot{};
        }
        return false;
    };

    // Every item that can match: reached by each word the query requires,
    // or by any word when it requires none. A word may be left out (a stop
    // word) or not count (a Spanish function word) only when it is one of
    // the optional query words.
    std::vector<std::uint64_t> chosen((n + 63) / 64, tokens == 0 ? ~std::uint64_t{0} : 0);
    const Synonyms synonyms = synonymsOf(std::span(words).first(tokens));
    if (tokens > 0) {
        const std::vector<char32_t> chars = vocabChars.all();
        std::vector<std::uint64_t> anyWord(chosen.size(), 0);
        bool required = false;
        for (std::size_t t = 0; t < tokens; ++t) {
            const std::vector<std::uint64_t> reached = reachedBy(words[t], synonyms, chars);
            for (std::size_t w = 0; w < reached.size(); ++w) anyWord[w] |= reached[w];
            if (TextNormalizer::optionalQueryWords().contains(std::string_view(words[t].text))) continue;
            if (!required)
                chosen = reached;
            else
                for (std::size_t w = 0; w < reached.size(); ++w) chosen[w] &= reached[w];
            required = true;
        }
        if (!required) chosen = std::move(anyWord);
    }

    // The items of the query with those each needs beside it.
    std::vector<std::uint8_t> taken(n, 0);
    for (std::size_t w = 0; w < chosen.size(); ++w)
        for (std::uint64_t bits = chosen[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (i >= n || taken[i] || !inScope(i)) continue;
            taken[i] = 1;
            if (const std::int32_t g = group[i]; g >= 0)
                forEachIn(groupStart, groupItems, static_cast<std::size_t>(g),
                          [&](std::int32_t member) { taken[static_cast<std::size_t>(member)] = 1; });
        }
    std::vector<std::int32_t> global;
    for (std::size_t i = 0; i < n; ++i)
        if (taken[i]) global.push_back(static_cast<std::int32_t>(i));
    std::vector<SearchItem> subset;
    subset.reserve(global.size());
    for (const std::int32_t i : global) subset.push_back(item(i));
    // Nothing the words reach: no rows (and an index without words cannot
    // take a query that has some).
    if (tokens > 0 && subset.empty()) return std::vector<Row>{};
    const SearchIndex index(std::move(subset), synonyms);
    if (tokens > 0 && index.vocabCount() == 0) return std::vector<Row>{};

    // The few items indexed with the query's must form their families and
    // merge their plug-ins as in the whole index, or the rows could differ.
    for (std::size_t local = 0; local < global.size(); ++local) {
        const auto g = static_cast<std::size_t>(global[local]);
        if (index.itemIsMergedProcessPlugin()[local] != ((flags[g] & mergedFlag) != 0)) return std::nullopt;
        const CommandFamily* mine = index.familyOf(static_cast<std::int32_t>(local));
        const std::int32_t theirs = family[g];
        if ((mine == nullptr) != (theirs < 0)) return std::nullopt;
        if (!mine) continue;
        const auto f = static_cast<std::size_t>(theirs);
        if (mine->label != slice(familyLabels, familyLabelOffsets, f)) return std::nullopt;
        std::size_t k = 0;
        bool same = true;
        forEachIn(familyStart, familyMembers, f, [&](std::int32_t member) {
            same = same && k < mine->members.size() && global[static_cast<std::size_t>(mine->members[k])] == member;
            ++k;
        });
        if (!same || k != mine->members.size()) return std::nullopt;
    }

    const PreparedQuery query = index.prepare(text);
    const std::vector<TextMatch> matches = index.match(query, scope);
    const bool asFamily = !query.hasNumberToken() && scope.tag() != SearchScope::Case::items;

    // As the ranker orders its rows, with the score parts it had for the
    // whole index.
    struct Scored {
        std::int32_t local = 0;
        bool isDimmed = false;
        bool isExact = false;
        std::int64_t quantizedScore = 0;
        std::int64_t quantizedText = 0;
        double score = 0;
    };
    const auto quantized = [](double value) { return std::llround(value * 1000); };
    std::vector<Scored> scored;
    scored.reserve(matches.size());
    for (const TextMatch& match : matches) {
        const auto g = static_cast<std::size_t>(global[static_cast<std::size_t>(match.item)]);
        const ScoreBreakdown b{.text = match.textScore,
                               .context = parts[g * partCount + partContext],
                               .prior = parts[g * partCount + partPrior],
                               .learning = parts[g * partCount + (asFamily ? partFamilyLearning : partMemberLearning)],
                               .queryMemory = 0,
                               .favorite = parts[g * partCount + partFavorite],
                               .availability = parts[g * partCount + partAvailability]};
        const double score = b.total();
        scored.push_back({.local = match.item,
                          .isDimmed = (flags[g] & dimmedFlag) != 0,
                          .isExact = match.isExact,
                          .quantizedScore = quantized(score),
                          .quantizedText = quantized(match.textScore),
                          .score = score});
    }
    const auto before = [&index](const Scored& a, const Scored& b) {
        if (a.isDimmed != b.isDimmed) return !a.isDimmed;
        if (a.isExact != b.isExact) return a.isExact;
        if (a.quantizedScore != b.quantizedScore) return a.quantizedScore > b.quantizedScore;
        if (a.quantizedText != b.quantizedText) return a.quantizedText > b.quantizedText;
        if (index.precedesOnTie(a.local, b.local)) return true;
        return !index.precedesOnTie(b.local, a.local) && a.local < b.local;
    };
    const std::size_t kept = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(), before);

    std::vector<Row> rows;
    rows.reserve(kept);
    for (std::size_t r = 0; r < kept; ++r) {
        const Scored& s = scored[r];
        const auto g = static_cast<std::size_t>(global[static_cast<std::size_t>(s.local)]);
        Row row{.item = index.items()[static_cast<std::size_t>(s.local)], .isExact = s.isExact, .score = s.score};
        if (const CommandFamily* f = asFamily ? index.familyOf(s.local) : nullptr) row.family = f->label;
        if (const std::int32_t c = command[g]; c >= 0) row.command = storedCommand(c);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SearchSnapshot::Row> Layout::keyBinding(const KeyStroke& stroke, std::size_t limit) const {
    std::vector<Command> keyed;
    std::unordered_map<CommandKey, std::size_t> entryOfKey;
    for (std::size_t k = 0; k < keyedCommand.size(); ++k) {
        keyed.push_back(storedCommand(keyedCommand[k]));
        entryOfKey.try_emplace(keyed.back().key, k);
    }
    const ShortcutIndex shortcuts(keyed);
    std::vector<Row> rows;
    for (const Command& bound : shortcuts.commandsBoundTo(stroke)) {
        if (rows.size() == limit) break;
        const auto entry = entryOfKey.find(bound.key);
        if (entry == entryOfKey.end()) throw MalformedSnapshot{};
        const std::int32_t item = keyedItem[entry->second];
        // A hidden command has no item but is bound all the same.
        rows.push_back({.item = item >= 0 ? this->item(itemAt(item)) : SearchItem::command(bound, {}, {}),
                        .isExact = true,
                        .command = storedCommand(keyedFirst[entry->second])});
    }
    return rows;
}

}  // namespace snapshotfile

std::optional<std::vector<SearchSnapshot::Row>> SearchSnapshot::rank(std::string_view text, const SearchScope& scope,
                                                                     std::size_t limit) const {
    if (scope.tag() == SearchScope::Case::items) return std::nullopt;
    try {
        return layout_->rank(text, scope, limit);
    } catch (const snapshotfile::MalformedSnapshot&) {
        return std::nullopt;
    }
}

std::optional<std::vector<SearchSnapshot::Row>> SearchSnapshot::keyBinding(const KeyStroke& stroke,
                                                                           std::size_t limit) const {
    try {
        return layout_->keyBinding(stroke, limit);
    } catch (const snapshotfile::MalformedSnapshot&) {
        return std::nullopt;
    }
}

std::optional<SearchIndex::CategoryFilter> SearchSnapshot::categoryFilter(std::string_view text) const {
    // The filter reads the category names alone: an index of one item of
    // each category has them all.
    const snapshotfile::Layout& x = *layout_;
    try {
        std::vector<SearchItem> firsts;
        for (std::size_t k = 0; k + 1 < x.categoryStart.size(); ++k) {
            std::optional<std::int32_t> first;
            x.forEachIn(x.categoryStart, x.categoryItems, k, [&](std::int32_t i) {
                if (!first) first = i;
            });
            if (!first) return std::nullopt;
            firsts.push_back(x.item(*first));
        }
        return SearchIndex(std::move(firsts), Synonyms()).categoryFilter(text);
    } catch (const snapshotfile::MalformedSnapshot&) {
        return std::nullopt;
    }
}

}  // namespace vexmoor
