#include "PaletteCore/Search/SearchMatching.hpp"

#include "PaletteCore/Search/TitleWords.hpp"

#include <algorithm>
#include <bit>

namespace vexmoor {

using FieldKind = SearchIndex::FieldKind;

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// 0.9 × the mean of a phrase's cells against the field words from `words`
// on; 0 when some word does not match.
float phraseScore(const PreparedQuery& q, const PreparedQuery::Phrase& phrase, const std::int32_t* words) {
    float sum = 0;
    for (std::size_t k = 0; k < phrase.unitRows.size(); ++k) {
        const float s = q.score(phrase.unitRows[k], words[k]);
        if (s == 0) return 0;
        sum += s;
    }
    return 0.9f * sum / static_cast<float>(phrase.unitRows.size());
}

}  // namespace

float Matcher::fieldWeight(FieldKind kind) {
    switch (kind) {
        case FieldKind::title:
        case FieldKind::alias:
            return 1.0f;
        case FieldKind::pluginType:
            return 0.7f;
        case FieldKind::vendor:
        case FieldKind::menuPath:
        case FieldKind::collection:
            return 0.6f;
        case FieldKind::category:
            return 0.5f;
    }
    return 0;
}

Matcher::Matcher(const SearchIndex& index, const PreparedQuery& query) { reset(index, query); }

void Matcher::reset(const SearchIndex& index, const PreparedQuery& query) {
    index_ = &index;
    query_ = &query;
    const auto tokens = query.tokens();
    countsIgnorableWords_ =
        std::all_of(tokens.begin(), tokens.end(), [](const PreparedQuery::Token& t) { return t.isIgnorable; });
    covered_.assign(at(index.maxNameWords()), 0);
    choices_.assign(tokens.size(), Choice{});
}

std::int32_t Matcher::wordCount(std::int32_t field) const {
    return index_->fieldWordEnd()[at(field)] - index_->fieldWordStart()[at(field)];
}

std::int32_t Matcher::wordEntry(std::int32_t field, std::int32_t position) const {
    return index_->fieldWords()[at(index_->fieldWordStart()[at(field)] + position)];
}

float Matcher::bestScore(std::size_t token, std::int32_t item) const {
    const SearchIndex& x = *index_;
    const PreparedQuery& q = *query_;
    const PreparedQuery::Token& t = q.tokens()[token];
    float best = 0;
    for (std::int32_t f = x.itemFieldStart()[at(item)]; f < x.itemFieldEnd()[at(item)]; ++f) {
        const FieldKind kind = x.fieldKind()[at(f)];
        const float weight = fieldWeight(kind);
        if (best >= weight) continue;
        const std::int32_t row = kind == FieldKind::pluginType ? t.typeRow : t.singleRow;
        const std::int32_t* words = x.fieldWords().data() + x.fieldWordStart()[at(f)];
        const std::int32_t count = wordCount(f);

        float h = 0;
        for (std::int32_t w = 0; w < count; ++w) h = std::max(h, q.score(row, words[w]));
        for (std::int32_t c = x.fieldCompoundStart()[at(f)]; c < x.fieldCompoundEnd()[at(f)]; ++c)
            h = std::max(h, q.score(row, x.compoundVocab()[at(c)]));
        if (h < 1.0f) {
            for (const PreparedQuery::Phrase& phrase : t.phrases) {
                if (phrase.scope != Synonyms::Target::Scope::anyField && kind != FieldKind::pluginType) continue;
                const auto length = static_cast<std::int32_t>(phrase.unitRows.size());
                for (std::int32_t p = 0; p + length <= count; ++p) h = std::max(h, phraseScore(q, phrase, words + p));
            }
        }

        bool isAcronym = false;
        if (t.isAcronymCandidate && h < 0.75f) {
            const auto n = static_cast<std::int32_t>(t.scalars.size());
            for (std::int32_t p = 0; p + n <= count && !isAcronym; ++p) {
                isAcronym = true;
                for (std::int32_t k = 0; k < n && isAcronym; ++k)
                    isAcronym = x.vocabChars()[at(x.vocabStart()[at(words[p + k])])] == t.scalars[at(k)];
            }
        }
        best = std::max(best, isAcronym ? weight * 0.75f : weight * h);
        if (best >= 1) return best;
    }
    return best;
}

Matcher::Candidate Matcher::candidate(std::size_t token, std::int32_t field, std::int32_t position) const {
    const SearchIndex& x = *index_;
    const PreparedQuery& q = *query_;
    const PreparedQuery::Token& t = q.tokens()[token];
    const std::int32_t row = t.singleRow;
    const std::int32_t count = wordCount(field);
    const std::int32_t* words = x.fieldWords().data() + x.fieldWordStart()[at(field)];
    const std::int32_t entry = words[position];

    Candidate best{.span = 1,
                   .alternative = Alternative::single(),
                   .isPrefixLike = isPrefixLike(q.kind(row, entry)),
                   .score = q.score(row, entry)};
    for (std::int32_t c = x.fieldCompoundStart()[at(field)]; c < x.fieldCompoundEnd()[at(field)]; ++c) {
        if (x.compoundFirst()[at(c)] != position) continue;
        const std::int32_t vocab = x.compoundVocab()[at(c)];
        const float s = q.score(row, vocab);
        if (s > best.score)
            best = {.span = x.compoundCount()[at(c)],
                    .alternative = Alternative::compound(c),
                    .isPrefixLike = isPrefixLike(q.kind(row, vocab)),
                    .score = s};
    }
    for (std::size_t k = 0; k < t.phrases.size(); ++k) {
        const PreparedQuery::Phrase& phrase = t.phrases[k];
        const auto length = static_cast<std::int32_t>(phrase.unitRows.size());
        if (phrase.scope != Synonyms::Target::Scope::anyField || position + length > count) continue;
        const float s = phraseScore(q, phrase, words + position);
        if (s > best.score)
            best = {.span = length,
                    .alternative = Alternative::phrase(static_cast<std::int32_t>(k)),
                    .isPrefixLike = isPrefixLike(q.kind(phrase.unitRows.front(), entry)),
                    .score = s};
    }

    const auto n = static_cast<std::int32_t>(t.scalars.size());
    if (t.isAcronymCandidate && best.score < 0.75f && position + n <= count) {
        bool spells = true;
        for (std::int32_t k = 0; k < n && spells; ++k)
            spells = x.vocabChars()[at(x.vocabStart()[at(words[position + k])])] == t.scalars[at(k)];
        if (spells) return {.span = n, .alternative = Alternative::acronym(), .isPrefixLike = true, .score = 0.75f};
    }
    return best;
}

double Matcher::structure(std::int32_t field) {
    const SearchIndex& x = *index_;
    const std::int32_t count = wordCount(field);
    if (covered_.size() < at(count)) covered_.resize(at(count));
    std::fill_n(covered_.begin(), count, std::uint8_t{0});

    std::int32_t previousEnd = -1;
    bool inOrder = true;
    bool first = true;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        Candidate kept;
        std::int32_t keptPosition = -1;
        int keptClass = 0;
        for (std::int32_t p = 0; p < count; ++p) {
            const Candidate c = candidate(i, field, p);
            if (!(c.score > 0)) continue;
            // Right after the previous placement beats further on, which
            // beats going back; on equal class the earliest stays.
            const int positionClass = p == previousEnd + 1 ? 0 : p > previousEnd + 1 ? 1 : 2;
            if (keptPosition < 0 || c.score > kept.score || (c.score == kept.score && positionClass < keptClass)) {
                kept = c;
                keptPosition = p;
                keptClass = positionClass;
            }
        }
        if (keptPosition < 0) {
            choices_[i] = Choice{};
            inOrder = false;
            continue;
        }
        choices_[i] = {.position = keptPosition, .span = kept.span, .alternative = kept.alternative};
        cover(choices_[i], i, field);
        inOrder = inOrder && (first || keptPosition == previousEnd + 1);
        first = false;
        previousEnd = keptPosition + kept.span - 1;
    }

    // Stop words count only when the field has nothing else.
    std::int64_t allLength = 0, allCovered = 0, length = 0, coveredLength = 0;
    for (std::int32_t p = 0; p < count; ++p) {
        const std::int32_t entry = wordEntry(field, p);
        const std::int32_t l = x.vocabLength()[at(entry)];
        const std::int32_t c = std::min<std::int32_t>(l, covered_[at(p)]);
        allLength += l;
        allCovered += c;
        if (!x.vocabIsStopWord()[at(entry)]) {
            length += l;
            coveredLength += c;
        }
    }
    double ratio = 0;
    if (length > 0)
        ratio = static_cast<double>(coveredLength) / static_cast<double>(length);
    else if (allLength > 0)
        ratio = static_cast<double>(allCovered) / static_cast<double>(allLength);

    bool firstWordLeads = false;
    if (!choices_.empty() && count > 0) {
        const Candidate c = candidate(0, field, 0);
        firstWordLeads = c.score > 0 && c.isPrefixLike;
    }
    return structureScore(ratio, inOrder, firstWordLeads);
}

void Matcher::cover(const Choice& choice, std::size_t token, std::int32_t field) {
    const SearchIndex& x = *index_;
    const PreparedQuery& q = *query_;
    const PreparedQuery::Token& t = q.tokens()[token];
    const std::int32_t count = std::min<std::int32_t>(wordCount(field), static_cast<std::int32_t>(covered_.size()));
    const auto raise = [&](std::int32_t p, std::int32_t value) {
        if (p < 0 || p >= count) return;
        const auto capped = static_cast<std::uint8_t>(std::min(value, 255));
        covered_[at(p)] = std::max(covered_[at(p)], capped);
    };
    const std::int32_t p = choice.position;
    switch (choice.alternative.kind()) {
        case Alternative::Kind::single:
            raise(p, q.covered(t.singleRow, wordEntry(field, p)));
            break;
        case Alternative::Kind::acronym:
            for (std::int32_t j = 0; j < choice.span; ++j) raise(p + j, 1);
            break;
        case Alternative::Kind::compound: {
            // The compound's coverage handed out over its words in order.
            std::int32_t remaining = q.covered(t.singleRow, x.compoundVocab()[at(choice.alternative.index())]);
            for (std::int32_t j = 0; j < choice.span && p + j < count; ++j) {
                const std::int32_t length = x.vocabLength()[at(wordEntry(field, p + j))];
                if (remaining > 0) raise(p + j, std::min(remaining, length));
                remaining -= length;
            }
            break;
        }
        case Alternative::Kind::phrase: {
            const PreparedQuery::Phrase& phrase = t.phrases[at(choice.alternative.index())];
            for (std::size_t j = 0; j < phrase.unitRows.size(); ++j) {
                const std::int32_t word = p + static_cast<std::int32_t>(j);
                if (word < count) raise(word, q.covered(phrase.unitRows[j], wordEntry(field, word)));
            }
            break;
        }
    }
}

template <class Emit>
void Matcher::forEachMatchedOffset(std::int32_t row, std::int32_t vocab, Emit&& emit) const {
    const PreparedQuery& q = *query_;
    const std::int16_t unitIndex = q.unit(row, vocab);
    if (unitIndex < 0) return;
    const std::vector<char32_t>& u = q.units()[at(unitIndex)].scalars;
    const std::int32_t n = static_cast<std::int32_t>(u.size());
    const std::int32_t length = index_->vocabLength()[at(vocab)];
    const std::span<const char32_t> w(index_->vocabChars().data() + index_->vocabStart()[at(vocab)], at(length));
    const auto kind = matchKindFromRawValue(q.rowKind()[q.cell(row, vocab)]);
    if (!kind) return;
    switch (*kind) {
        case MatchKind::exact:
        case MatchKind::number:
            for (std::int32_t i = 0; i < length; ++i) emit(i);
            break;
        case MatchKind::prefix:
        case MatchKind::typo:
            for (std::int32_t i = 0; i < std::min(n, length); ++i) emit(i);
            break;
        case MatchKind::infix:
            if (const auto offset = substringOffset(w, u))
                for (std::int32_t i = 0; i < n; ++i) emit(static_cast<std::int32_t>(*offset) + i);
            break;
        case MatchKind::subsequence: {
            std::int32_t j = 0;
            for (std::int32_t i = 0; i < length; ++i) {
                if (j < n && w[at(i)] == u[at(j)]) {
                    emit(i);
                    ++j;
                }
            }
            break;
        }
        case MatchKind::none:
            break;
    }
}

void Matcher::markCharacters(const Choice& choice, std::size_t token, std::int32_t field, Marks& marks) const {
    const SearchIndex& x = *index_;
    const PreparedQuery::Token& t = query_->tokens()[token];
    const std::int32_t count = wordCount(field);
    const std::int32_t p = choice.position;
    if (p < 0 || p >= count) return;
    switch (choice.alternative.kind()) {
        case Alternative::Kind::single:
            forEachMatchedOffset(t.singleRow, wordEntry(field, p), [&](std::int32_t i) { marks.add(p, i); });
            break;
        case Alternative::Kind::acronym:
            for (std::int32_t j = 0; j < choice.span; ++j) marks.add(p + j, 0);
            break;
        case Alternative::Kind::compound: {
            // Offsets into the joined text, split back over its words.
            const std::int32_t span = std::min(choice.span, count - p);
            forEachMatchedOffset(t.singleRow, x.compoundVocab()[at(choice.alternative.index())], [&](std::int32_t i) {
                std::int32_t start = 0;
                for (std::int32_t j = 0; j < span; ++j) {
                    const std::int32_t length = x.vocabLength()[at(wordEntry(field, p + j))];
                    if (i < start + length) {
                        marks.add(p + j, i - start);
                        return;
                    }
                    start += length;
                }
            });
            break;
        }
        case Alternative::Kind::phrase: {
            const PreparedQuery::Phrase& phrase = t.phrases[at(choice.alternative.index())];
            for (std::size_t j = 0; j < phrase.unitRows.size(); ++j) {
                const std::int32_t word = p + static_cast<std::int32_t>(j);
                if (word >= count) break;
                forEachMatchedOffset(phrase.unitRows[j], wordEntry(field, word),
                                     [&](std::int32_t i) { marks.add(word, i); });
            }
            break;
        }
    }
}

void Matcher::markReachable(std::size_t token, std::span<std::uint64_t> items, std::span<float> bounds) const {
    const SearchIndex& x = *index_;
    const PreparedQuery& q = *query_;
    const PreparedQuery::Token& t = q.tokens()[token];
    const auto mark = [&](std::span<const std::int32_t> list, float score) {
        for (const std::int32_t i : list) items[at(i) / 64] |= std::uint64_t{1} << (at(i) % 64);
        if (!bounds.empty())
            for (const std::int32_t i : list) bounds[at(i)] = std::max(bounds[at(i)], score);
    };
    // The type row scores wherever the single row does, never lower, and on
    // the plug-in-type synonyms besides.
    // Marks and bounds do not depend on the order the entries come in.
    const std::size_t typeRow = q.cell(t.typeRow, 0);
    for (const std::size_t c : q.scoringCells(t.typeRow))
        mark(x.itemsWith(static_cast<std::int32_t>(c - typeRow)), q.rowScore()[c]);
    // A phrase scores only from a word its first unit scores on, 0.9 at most.
    for (const PreparedQuery::Phrase& phrase : t.phrases) {
        const std::size_t first = q.cell(phrase.unitRows.front(), 0);
        for (const std::size_t c : q.scoringCells(phrase.unitRows.front()))
            mark(x.itemsWith(static_cast<std::int32_t>(c - first)), 0.9f);
    }
    if (t.isAcronymCandidate) mark(x.itemsWithInitials(t.scalars[0], t.scalars[1]), 0.75f);
}

// The index's side: whole queries over all items.

// A query prepared by another index (one built before this one, say) would
// read past its tables.
bool SearchIndex::fitsTables(const PreparedQuery& query) const {
    return query.isEmpty() || query.vocabCount() == vocabCount();
}

std::vector<TextMatch> SearchIndex::match(const PreparedQuery& query, const SearchScope& scope) const {
    Matcher matcher;
    std::vector<TextMatch> out;
    match(query, scope, matcher, out);
    return out;
}

std::vector<TextMatch> SearchIndex::match(std::string_view text, const SearchScope& scope) const {
    return match(prepare(text), scope);
}

bool SearchIndex::beginMatch(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher) const {
    if (!fitsTables(query)) return false;
    matcher.reset(*this, query);
    matcher.ratedTitles_.clear();
    matcher.ratedTitle_ = -1;
    // A category scope admits what the category table lists under its names.
    if (const auto* names = scope.categoryNames()) {
        matcher.admitted_.assign(items_.size(), 0);
        for (const std::string& name : *names)
            for (std::int32_t i : itemsInCategory(name)) matcher.admitted_[at(i)] = 1;
    }
    return true;
}

bool SearchIndex::admits(const SearchScope& scope, bool collapse, const Matcher& matcher, std::size_t i) const {
    if (collapse && (itemHidden_[i] & hiddenInFamily) != 0) return false;
    const SearchItem& item = items_[i];
    switch (scope.tag()) {
        case SearchScope::Case::all:
            return (itemHidden_[i] & hiddenAsMerged) == 0;
        case SearchScope::Case::fxPlugins:
            return item.isFXPlugin();
        case SearchScope::Case::instruments:
            return item.isInstrumentPlugin();
        case SearchScope::Case::chains:
            return item.kind.tag() == SearchItem::Kind::Case::chain;
        case SearchScope::Case::macros:
            return item.isMacro();
        case SearchScope::Case::categories:
            return matcher.admitted_[i] != 0;
        case SearchScope::Case::items:
            return scope.itemRefs()->contains(item.ref);
    }
    return false;
}

std::optional<TextMatch> SearchIndex::rate(const PreparedQuery& query, const Candidate& candidate,
                                           Matcher& matcher) const {
    const std::int32_t item = candidate.item;
    if (query.isEmpty()) return TextMatch{.item = item, .textScore = 0, .isExact = false};
    const auto tokens = query.tokens();
    float total = 0;
    std::int32_t counted = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].isIgnorable && !matcher.countsIgnorableWords()) continue;
        const float s = matcher.bestScore(t, item);
        if (s == 0 && !tokens[t].isOptional) return std::nullopt;
        ++counted;
        total += s;
    }
    if (!(total > 0)) return std::nullopt;

    double structure = 0;
    matcher.ratedTitle_ = -1;
    for (std::int32_t f = itemFieldStart_[at(item)]; f < itemFieldEnd_[at(item)]; ++f) {
        const FieldKind kind = fieldKind_[at(f)];
        if (kind != FieldKind::title && kind != FieldKind::alias) continue;
        structure = std::max(structure, matcher.structure(f));
        // The title's placements, as highlighting would find them again.
        if (kind == FieldKind::title && f == itemFieldStart_[at(item)]) {
            matcher.ratedTitle_ = static_cast<std::int32_t>(matcher.ratedTitles_.size());
            matcher.ratedTitles_.insert(matcher.ratedTitles_.end(), matcher.choices_.begin(), matcher.choices_.end());
        }
    }
    const float average = total / static_cast<float>(counted);
    return TextMatch{.item = item, .textScore = Matcher::textScore(average, structure), .isExact = candidate.isExact};
}

void SearchIndex::candidates(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher,
                             std::vector<Candidate>& out) const {
    out.clear();
    if (!beginMatch(query, scope, matcher)) return;
    const std::size_t n = items_.size();
    const bool collapse = scope.tag() != SearchScope::Case::items && !query.hasNumberToken();
    if (query.isEmpty()) {
        for (std::size_t i = 0; i < n; ++i)
            if (admits(scope, collapse, matcher, i)) out.push_back({.item = static_cast<std::int32_t>(i)});
        return;
    }

    // No vocabulary, no word to reach: an empty index matches nothing.
    if (query.vocabCount() == 0) return;
    const auto found = exactKeys_.find(std::string_view(query.normalized()));
    const ItemList* exact = found == exactKeys_.end() ? nullptr : &found->second;
    std::size_t nextExact = 0;
    const auto tokens = query.tokens();
    const auto counts = [&](const PreparedQuery::Token& t) { return !t.isIgnorable || matcher.countsIgnorableWords(); };
    // An item is rated only when every required word reaches it, or, when
    // no word is required, when one of those counted does.
    const bool anyRequired =
        std::any_of(tokens.begin(), tokens.end(), [&](const auto& t) { return counts(t) && !t.isOptional; });
    const std::size_t words = (n + 63) / 64;
    std::vector<std::uint64_t>& reachable = matcher.reachable_;
    std::vector<std::uint64_t>& tokenReachable = matcher.tokenReachable_;
    std::vector<float>& bounds = matcher.tokenBounds_;
    std::vector<std::int32_t>& walked = matcher.walkedTokens_;
    walked.assign(tokens.size(), -1);
    std::size_t walkedCount = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t)
        if (counts(tokens[t]) && !(anyRequired && tokens[t].isOptional))
            walked[t] = static_cast<std::int32_t>(walkedCount++);
    bounds.assign(walkedCount * n, 0.0f);

    bool first = true;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (walked[t] < 0) continue;
        const std::span<float> tokenBounds(bounds.data() + at(walked[t]) * n, n);
        if (first) {
            reachable.assign(words, 0);
            matcher.markReachable(t, reachable, tokenBounds);
            first = false;
            continue;
        }
        tokenReachable.assign(words, 0);
        matcher.markReachable(t, tokenReachable, tokenBounds);
        for (std::size_t w = 0; w < words; ++w)
            reachable[w] = anyRequired ? reachable[w] & tokenReachable[w] : reachable[w] | tokenReachable[w];
    }
    if (first) reachable.assign(words, 0);

    // The most characters each word can cover in a field: its best single
    // or compound cell, all words of a phrase, one per letter of an acronym.
    std::int64_t coverable = 0;
    for (const PreparedQuery::Token& token : tokens) {
        // Cells that do not score cover nothing.
        const auto mostCovered = [&](std::int32_t row) {
            std::int64_t most = 0;
            for (const std::size_t c : query.scoringCells(row))
                most = std::max<std::int64_t>(most, query.rowCovered()[c]);
            return most;
        };
        std::int64_t most = mostCovered(token.singleRow);
        for (const PreparedQuery::Phrase& phrase : token.phrases) {
            std::int64_t sum = 0;
            for (const std::int32_t row : phrase.unitRows) sum += mostCovered(row);
            most = std::max(most, sum);
        }
        if (token.isAcronymCandidate) most = std::max(most, static_cast<std::int64_t>(token.scalars.size()));
        coverable += most;
    }
    const PreparedQuery::Token& lead = tokens.front();
    // The structure of a title or alias field at most: the coverage the
    // query's words can reach, in order, and the first-word bonus where the
    // first word can start the field.
    const auto mostStructure = [&](std::int32_t f) {
        const std::int32_t* fieldWords = fieldWords_.data() + fieldWordStart_[at(f)];
        const std::int32_t count = fieldWordEnd_[at(f)] - fieldWordStart_[at(f)];
        const std::int64_t whole = fieldCoverableLength_[at(f)];
        const double ratio =
            whole > 0 ? std::min(1.0, static_cast<double>(coverable) / static_cast<double>(whole)) : 0.0;
        bool leads = count > 0 &&
                     (!lead.phrases.empty() ||
                      (lead.isAcronymCandidate && vocabChars_[at(vocabStart_[at(fieldWords[0])])] == lead.scalars[0]));
        if (count > 0 && !leads) {
            const auto startsWith = [&](std::int32_t vocab) {
                return query.score(lead.singleRow, vocab) > 0 && isPrefixLike(query.kind(lead.singleRow, vocab));
            };
            leads = startsWith(fieldWords[0]);
            for (std::int32_t c = fieldCompoundStart_[at(f)]; c < fieldCompoundEnd_[at(f)] && !leads; ++c)
                leads = compoundFirst_[at(c)] == 0 && startsWith(compoundVocab_[at(c)]);
        }
        return Matcher::structureScore(ratio, true, leads);
    };

    // The `all` scope, the common one, is told by the item's bits alone.
    const bool inAll = scope.tag() == SearchScope::Case::all;
    const std::uint8_t hiddenInAll = hiddenAsMerged | (collapse ? hiddenInFamily : 0);
    // The bound adds the words' bounds as `rate` adds their scores, in the
    // same order, so that rounding cannot take the score past it; a word
    // not walked may score 1.
    for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t bits = reachable[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (inAll ? (itemHidden_[i] & hiddenInAll) != 0 : !admits(scope, collapse, matcher, i)) continue;
            float total = 0;
            std::int32_t counted = 0;
            for (std::size_t t = 0; t < tokens.size(); ++t) {
                if (!counts(tokens[t])) continue;
                ++counted;
                total += walked[t] < 0 ? 1.0f : bounds[at(walked[t]) * n + i];
            }
            const float average = total / static_cast<float>(counted);
            double structure = 0;
            for (std::int32_t f = itemFieldStart_[i]; f < itemFieldEnd_[i]; ++f) {
                const FieldKind kind = fieldKind_[at(f)];
                if (kind == FieldKind::title || kind == FieldKind::alias)
                    structure = std::max(structure, mostStructure(f));
            }
            const auto item = static_cast<std::int32_t>(i);
            // Exact items are listed ascending, as the walk visits them.
            bool isExact = false;
            if (exact) {
                while (nextExact < exact->size() && (*exact)[nextExact] < item) ++nextExact;
                isExact = nextExact < exact->size() && (*exact)[nextExact] == item;
            }
            out.push_back({.item = item, .textBound = Matcher::textScore(average, structure), .isExact = isExact});
        }
}

void SearchIndex::match(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher,
                        std::vector<TextMatch>& out, Visit visit) const {
    out.clear();
    if (visit == Visit::reachable) {
        std::vector<Candidate>& found = matcher.candidates_;
        candidates(query, scope, matcher, found);
        for (const Candidate& candidate : found)
            if (auto m = rate(query, candidate, matcher)) out.push_back(*m);
        return;
    }
    if (!beginMatch(query, scope, matcher)) return;
    const bool collapse = scope.tag() != SearchScope::Case::items && !query.hasNumberToken();
    // No vocabulary, no word to reach: an empty index matches nothing.
    if (query.vocabCount() == 0) return;
    const auto found = exactKeys_.find(std::string_view(query.normalized()));
    const ItemList* exact = query.isEmpty() || found == exactKeys_.end() ? nullptr : &found->second;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!admits(scope, collapse, matcher, i)) continue;
        const auto item = static_cast<std::int32_t>(i);
        const bool isExact = exact && std::binary_search(exact->begin(), exact->end(), item);
        if (auto m = rate(query, {.item = item, .isExact = isExact}, matcher)) out.push_back(*m);
    }
}

std::vector<TextMatch> SearchIndex::search(std::string_view text, const SearchScope& scope) const {
    std::vector<TextMatch> matches = match(text, scope);
    std::stable_sort(matches.begin(), matches.end(), [](const TextMatch& a, const TextMatch& b) {
        if (a.isExact != b.isExact) return a.isExact;
        if (a.textScore != b.textScore) return a.textScore > b.textScore;
        return a.item < b.item;
    });
    return matches;
}

std::vector<UTF16Range> SearchIndex::highlights(std::int32_t item, const PreparedQuery& query) const {
    Matcher matcher;
    std::vector<UTF16Range> out;
    highlights(item, query, matcher, out);
    return out;
}

void SearchIndex::highlights(std::int32_t item, const PreparedQuery& query, Matcher& matcher,
                             std::vector<UTF16Range>& out) const {
    highlights(item, query, matcher, nullptr, -1, out);
}

void SearchIndex::highlights(std::int32_t item, const PreparedQuery& query, Matcher& matcher,
                             const TitleWords* titleWords, std::int32_t ratedTitle,
                             std::vector<UTF16Range>& out) const {
    // Words made from another index would point into other titles.
    if (titleWords && titleWords->indexIdentity() != identity()) titleWords = nullptr;
    out.clear();
    if (query.isEmpty() || !fitsTables(query) || item < 0 || at(item) >= items_.size()) return;
    const std::int32_t title = itemFieldStart_[at(item)];
    if (title == itemFieldEnd_[at(item)] || fieldKind_[at(title)] != FieldKind::title) return;

    const std::size_t tokenCount = query.tokens().size();
    const bool rated = ratedTitle >= 0 && matcher.query_ == &query && matcher.index_ == this &&
                       at(ratedTitle) + tokenCount <= matcher.ratedTitles_.size();
    if (!rated) {
        matcher.reset(*this, query);
        matcher.structure(title);
    }
    const std::span<const Matcher::Choice> choices =
        rated ? std::span<const Matcher::Choice>(matcher.ratedTitles_.data() + ratedTitle, tokenCount)
              : std::span<const Matcher::Choice>(matcher.choices_);
    Tokenizer& words = matcher.title_;
    if (!titleWords) TextNormalizer::tokenize(items_[at(item)].title, true, words);
    Matcher::Marks& marks = matcher.marks_;
    marks.entries.clear();
    marks.wordCount = titleWords ? titleWords->wordCount(item) : static_cast<std::int32_t>(words.words.size());
    for (std::size_t t = 0; t < choices.size(); ++t)
        if (choices[t].isPlaced()) matcher.markCharacters(choices[t], t, title, marks);

    // Per word a set of offsets, ascending.
    std::sort(marks.entries.begin(), marks.entries.end());
    marks.entries.erase(std::unique(marks.entries.begin(), marks.entries.end()), marks.entries.end());
    for (const auto& [word, offset] : marks.entries) {
        if (titleWords) {
            if (const auto range = titleWords->range(item, word, offset)) out.push_back(*range);
            continue;
        }
        const std::vector<UTF16Range>& ranges = words.scalarRanges[at(word)];
        if (at(offset) < ranges.size()) out.push_back(ranges[at(offset)]);
    }

    // Stable by lower bound without a buffer: the list is short and nearly
    // sorted already.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const UTF16Range range = out[i];
        std::size_t j = i;
        for (; j > 0 && out[j - 1].lowerBound > range.lowerBound; --j) out[j] = out[j - 1];
        out[j] = range;
    }
    // Overlapping or touching ranges merge.
    std::size_t kept = 0;
    for (const UTF16Range& range : out) {
        if (kept > 0 && range.lowerBound <= out[kept - 1].upperBound)
            out[kept - 1].upperBound = std::max(out[kept - 1].upperBound, range.upperBound);
        else
            out[kept++] = range;
    }
    out.resize(kept);
}

}  // namespace vexmoor
