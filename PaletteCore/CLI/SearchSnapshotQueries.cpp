#include "PaletteCore/CLI/SearchSnapshot.hpp"

#include "PaletteCore/CLI/SearchSnapshotFile.hpp"
#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/Checksum.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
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

// The most a word unit scores on a vocabulary entry it reaches, as the
// query's preparation scores it: 1 for the same word, a prefix by how much
// of the word it spells, anything else (inside, a typo, a subsequence) 0.5
// at most.
float unitBound(const QueryUnit& unit, std::span<const char32_t> entry) {
    const std::size_t n = unit.scalars.size(), v = entry.size();
    if (!containsAt(entry, unit.scalars, 0)) return 0.5f;
    return n == v ? 1.0f : prefixScore(n, v);
}

}  // namespace

float Layout::Reach::boundOf(std::int32_t item) const {
    const auto found = std::lower_bound(items.begin(), items.end(), item);
    return found == items.end() || *found != item ? 0.0f : bounds[static_cast<std::size_t>(found - items.begin())];
}

// The items one query word can reach: those with a vocabulary entry that
// the word or one of its synonyms' words can score on (number for number,
// else as a prefix, from three characters on also inside, by a typo or as
// a subsequence), and those whose neighbouring words start with the word's
// first two letters. Each with the most the word can score there: a
// synonym's phrase 0.9 at most, an acronym 0.75.
Layout::Reach Layout::reachedBy(const NormalizedWord& word, const Synonyms& synonyms) const {
    std::vector<std::pair<std::int32_t, float>> found;
    // A field weighs the score of a word in it: that of most weight holding
    // the entry weighs it at most.
    const auto mark = [&](std::size_t list, const StoredColumn<std::uint32_t>& start,
                          const StoredColumn<std::int32_t>& values, const StoredColumn<std::uint8_t>& fields,
                          float bound) {
        const std::uint32_t from = start[list], to = start[list + 1];
        if (from > to) throw MalformedSnapshot{};
        for (std::uint32_t k = from; k < to; ++k) {
            const auto kind = SearchIndex::fieldKindFromRawValue(fields[k]);
            if (!kind) throw MalformedSnapshot{};
            found.emplace_back(itemAt(values[k]), Matcher::fieldWeight(*kind) * bound);
        }
    };
    std::vector<QueryUnit> units{unitOf(word)};
    std::vector<bool> startsPhrase{false};
    if (!word.number)
        for (const Synonyms::Target& target : synonyms.targets(word.text)) {
            units.push_back(targetUnit(target.words.front()));
            startsPhrase.push_back(target.words.size() > 1);
        }

    // A unit with characters an entry lacks (by the index's masks of them)
    // reaches it by a typo at most, which takes an edit for each: most
    // entries are passed over unread.
    std::vector<std::uint64_t> unitMasks;
    for (const QueryUnit& unit : units) unitMasks.push_back(characterMask(unit.scalars));
    const auto masks = vocabMask.whole();
    const auto hasNumber = vocabHasNumber.whole();

    TypoRows typo;
    std::vector<char32_t> chars;
    const std::size_t vocabCount = hasNumber.size();
    for (std::size_t v = 0; v < vocabCount; ++v) {
        const bool entryHasNumber = hasNumber[v] != 0;
        const std::uint64_t mask = masks[v];
        // The entry's characters, read once when a unit needs them.
        bool read = false;
        const auto entry = [&]() -> std::span<const char32_t> {
            if (!read) {
                vocabChars.copy(vocabStart[v], vocabStart[v + 1], chars);
                read = true;
            }
            return chars;
        };
        float bound = 0;
        for (std::size_t k = 0; k < units.size(); ++k) {
            const QueryUnit& unit = units[k];
            const std::size_t n = unit.scalars.size();
            float most = 0;
            if (unit.number) {
                // The same number scores 1 at most.
                if (entryHasNumber && vocabNumber[v] == *unit.number) most = 1.0f;
            } else if (!entryHasNumber && n > 0) {
                const std::uint64_t missing = unitMasks[k] & ~mask;
                if (missing != 0 && (n <= 3 || !hasAtMostBits(missing, n < 8 ? 1 : 2))) continue;
                const std::span<const char32_t> e = entry(), u = unit.scalars;
                if (e.empty()) continue;
                const bool reaches =
                    containsAt(e, u, 0) ||
                    (n >= 3 && ((n < e.size() && std::search(e.begin() + 1, e.end(), u.begin(), u.end()) != e.end()) ||
                                (n != 3 && typo.typoPrefixMatches(u, e, n < 8 ? 1 : 2)) ||
                                (n < e.size() && isSubsequence(u, e))));
                if (reaches) most = unitBound(unit, e);
            }
            // A synonym's word counts 0.9 of what it scores.
            if (most > 0) bound = std::max({bound, k == 0 ? most : most * 0.9f, startsPhrase[k] ? 0.9f : 0.0f});
        }
        if (bound > 0) mark(v, postingStart, postings, postingFields, bound);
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
        if (lo < initialPairs.size() && initialPairs[lo] == pair)
            mark(lo, initialStart, initialItems, initialFields, 0.75f);
    }

    std::sort(found.begin(), found.end());
    Reach reach;
    for (const auto& [i, bound] : found) {
        // Sorted by item, then bound: the last of an item is its most.
        if (!reach.items.empty() && reach.items.back() == i) {
            reach.bounds.back() = bound;
            continue;
        }
        reach.items.push_back(i);
        reach.bounds.push_back(bound);
    }
    return reach;
}

namespace {

// The most characters a query word can cover in a field: its own, a
// synonym's or all words of a synonym's phrase; none of a number's is
// known in advance, as it covers the word it matches.
std::optional<std::size_t> coverableBy(const NormalizedWord& word, const Synonyms& synonyms) {
    if (word.number) return std::nullopt;
    std::size_t most = scalarsOf(word.text).size();
    for (const Synonyms::Target& target : synonyms.targets(word.text)) {
        std::size_t sum = 0;
        for (const std::string& text : target.words) {
            const QueryUnit unit = targetUnit(text);
            if (unit.number) return std::nullopt;
            sum += unit.scalars.size();
        }
        most = std::max(most, sum);
    }
    return most;
}

}  // namespace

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
            wantedCategory.push_back(std::any_of(
                names->begin(), names->end(), [&](const std::string& wanted) { return unicode::equal(wanted, name); }));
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

    // Every item that can match, in scope: reached by each word the query
    // requires, or by any word when it requires none. A word may be left
    // out (a stop word) or not count (a Spanish function word) only when it
    // is one of the optional query words. Each with the most any word can
    // score in it: the mean of the words' scores is no more.
    struct Candidate {
        std::int32_t item = 0;
        float wordBound = 0;
        bool isAvailable = true;
        bool mayBeExact = false;
        double total = 0;  // the most the item can score
    };
    std::vector<Candidate> candidates;
    const Synonyms synonyms = synonymsOf(std::span(words).first(tokens));
    if (tokens == 0) {
        for (std::size_t i = 0; i < n; ++i)
            if (inScope(i)) candidates.push_back({.item = static_cast<std::int32_t>(i)});
    } else {
        std::vector<Reach> reach;
        std::vector<std::size_t> required;
        for (std::size_t t = 0; t < tokens; ++t) {
            reach.push_back(reachedBy(words[t], synonyms));
            if (!TextNormalizer::optionalQueryWords().contains(std::string_view(words[t].text))) required.push_back(t);
        }
        std::vector<std::int32_t> chosen;
        if (required.empty()) {
            for (const Reach& r : reach) chosen.insert(chosen.end(), r.items.begin(), r.items.end());
            std::sort(chosen.begin(), chosen.end());
            chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        } else {
            chosen = reach[required.front()].items;
            for (const std::size_t t : std::span(required).subspan(1))
                std::erase_if(chosen, [&](std::int32_t i) { return reach[t].boundOf(i) == 0; });
        }
        for (const std::int32_t i : chosen) {
            if (!inScope(static_cast<std::size_t>(i))) continue;
            float bound = 0;
            for (const Reach& r : reach) bound = std::max(bound, r.boundOf(i));
            candidates.push_back({.item = i, .wordBound = bound});
        }
    }
    // Nothing the words reach: no rows.
    if (candidates.empty()) return std::vector<Row>{};

    // What each can score at most, as the index bounds a candidate's text
    // score: the words' most for their mean, and for the structure of its
    // title or alias the share the query's words can cover of its shortest
    // one, in order and led by the first word.
    std::optional<std::size_t> coverable = 0;
    for (std::size_t t = 0; t < tokens && coverable; ++t)
        if (const auto most = coverableBy(words[t], synonyms))
            *coverable += *most;
        else
            coverable.reset();
    for (Candidate& c : candidates) {
        const auto i = static_cast<std::size_t>(c.item);
        c.isAvailable = (flags[i] & dimmedFlag) == 0;
        double textBound = 0;
        if (tokens > 0) {
            const std::uint32_t whole = nameLength[i];
            double structure = 0;
            if (whole != noName) {
                const double ratio = whole == 0 ? 0.0
                                     : coverable
                                         ? std::min(1.0, static_cast<double>(*coverable) / static_cast<double>(whole))
                                         : 1.0;
                structure = Matcher::structureScore(ratio, true, true);
            }
            textBound = Matcher::textScore(c.wordBound, structure);
        }
        c.total = textBound * 100 + boostBound[i];
    }
    // The items the query may match exactly, which go first whatever they
    // score: always indexed.
    std::vector<std::int32_t> exact;
    if (tokens > 0) {
        std::string key;
        for (const NormalizedWord& word : words) {
            if (!key.empty()) key.push_back(' ');
            key.append(word.text);
        }
        const std::uint64_t sum = checksum64(key);
        std::size_t lo = 0, hi = exactKeys.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (exactKeys[mid] < sum)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (; lo < exactKeys.size() && exactKeys[lo] == sum; ++lo) exact.push_back(itemAt(exactItems[lo]));
    }
    // Candidates are in item order until sorted below.
    for (const std::int32_t i : exact) {
        const auto found = std::lower_bound(candidates.begin(), candidates.end(), i,
                                            [](const Candidate& c, std::int32_t item) { return c.item < item; });
        if (found != candidates.end() && found->item == i) found->mayBeExact = true;
    }

    const auto stronger = [](const Candidate& a, const Candidate& b) {
        return std::tie(a.isAvailable, a.total, a.item) > std::tie(b.isAvailable, b.total, b.item);
    };
    std::sort(candidates.begin(), candidates.end(), stronger);

    // The strongest candidates are indexed first, with the exact ones and
    // the items each needs beside it; more are taken until the rows stand.
    std::size_t taken = std::max<std::size_t>(64, 4 * limit);
    for (;;) {
        std::vector<std::int32_t> global;
        const auto take = [&](std::int32_t i) {
            global.push_back(i);
            if (const std::int32_t g = group[static_cast<std::size_t>(i)]; g >= 0)
                forEachIn(groupStart, groupItems, static_cast<std::size_t>(g),
                          [&](std::int32_t member) { global.push_back(member); });
        };
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (c < taken || candidates[c].mayBeExact) take(candidates[c].item);
        std::sort(global.begin(), global.end());
        global.erase(std::unique(global.begin(), global.end()), global.end());

        std::optional<Ranked> ranked = rankAmong(global, text, scope, limit, synonyms, tokens > 0);
        if (!ranked) return std::nullopt;
        // The strongest candidate left out, if any.
        std::size_t c = std::min(taken, candidates.size());
        while (c < candidates.size() && std::binary_search(global.begin(), global.end(), candidates[c].item)) ++c;
        if (c == candidates.size()) return std::move(ranked->rows);
        if (ranked->rows.size() < limit) {
            taken *= 4;
            continue;
        }
        // Once the rows are full, a candidate left out whose most falls
        // below the last row's standing (by a margin of one step for
        // rounding) cannot take its place; nor can any weaker one. Those
        // above it are taken next, which only raises the standing. What is
        // left out is never exact.
        const auto outranked = [&](const Candidate& c) {
            return !ranked->worst.canBePassedBy(c.isAvailable, false, c.total);
        };
        if (outranked(candidates[c])) return std::move(ranked->rows);
        while (c < candidates.size() && !outranked(candidates[c])) ++c;
        taken = c;
    }
}

std::optional<Layout::Ranked> Layout::rankAmong(std::span<const std::int32_t> global, std::string_view text,
                                                const SearchScope& scope, std::size_t limit, const Synonyms& synonyms,
                                                bool hasWords) const {
    std::vector<SearchItem> subset;
    subset.reserve(global.size());
    for (const std::int32_t i : global) subset.push_back(item(i));
    const SearchIndex index(std::move(subset), synonyms);
    // An index without words cannot take a query that has some.
    if (hasWords && index.vocabCount() == 0) return Ranked{};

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

    Ranked ranked;
    ranked.rows.reserve(kept);
    for (std::size_t r = 0; r < kept; ++r) {
        const Scored& s = scored[r];
        const auto g = static_cast<std::size_t>(global[static_cast<std::size_t>(s.local)]);
        Row row{.item = index.items()[static_cast<std::size_t>(s.local)], .isExact = s.isExact, .score = s.score};
        if (const CommandFamily* f = asFamily ? index.familyOf(s.local) : nullptr) row.family = f->label;
        if (const std::int32_t c = command[g]; c >= 0) row.command = storedCommand(c);
        ranked.rows.push_back(std::move(row));
        ranked.worst = {.isAvailable = !s.isDimmed, .isExact = s.isExact, .quantizedScore = s.quantizedScore};
    }
    return ranked;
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
