#include "PaletteCore/Search/PreparedQuery.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Support/BufferReuse.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {

std::optional<MatchKind> matchKindFromRawValue(std::uint8_t raw) {
    if (raw > static_cast<std::uint8_t>(MatchKind::subsequence)) return std::nullopt;
    return static_cast<MatchKind>(raw);
}

bool isPrefixLike(MatchKind kind) {
    return kind == MatchKind::exact || kind == MatchKind::prefix || kind == MatchKind::number;
}

bool TypoRows::typoPrefixMatches(std::span<const char32_t> unit, std::span<const char32_t> word, int maxDistance) {
    const std::size_t n = unit.size();
    const std::size_t m = std::min(n + 1, word.size());
    if (m + 1 < n) return false;
    const std::size_t width = n + 2;
    if (cells_.size() < 3 * width) cells_.resize(3 * width);
    std::int32_t* twoBack = cells_.data();
    std::int32_t* previous = twoBack + width;
    std::int32_t* current = previous + width;

    for (std::size_t k = 0; k <= m; ++k) previous[k] = static_cast<std::int32_t>(k);
    for (std::size_t j = 1; j <= n; ++j) {
        current[0] = static_cast<std::int32_t>(j);
        std::int32_t rowMin = current[0];
        for (std::size_t k = 1; k <= m; ++k) {
            const std::int32_t cost = unit[j - 1] == word[k - 1] ? 0 : 1;
            std::int32_t best = std::min({current[k - 1] + 1, previous[k] + 1, previous[k - 1] + cost});
            if (j > 1 && k > 1 && unit[j - 1] == word[k - 2] && unit[j - 2] == word[k - 1])
                best = std::min(best, twoBack[k - 2] + 1);
            current[k] = best;
            rowMin = std::min(rowMin, best);
        }
        if (rowMin > maxDistance) return false;
        std::int32_t* reused = twoBack;
        twoBack = previous;
        previous = current;
        current = reused;
    }
    for (std::size_t k = std::max<std::size_t>(1, n - 1); k <= m; ++k)
        if (previous[k] <= maxDistance) return true;
    return false;
}

std::optional<std::size_t> substringOffset(std::span<const char32_t> haystack, std::span<const char32_t> needle) {
    if (needle.size() >= haystack.size()) return std::nullopt;
    for (std::size_t i = 1; i + needle.size() <= haystack.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i))) return i;
    return std::nullopt;
}

bool operator==(const PreparedQuery& a, const PreparedQuery& b) {
    const auto same = [](auto x, auto y) { return std::equal(x.begin(), x.end(), y.begin(), y.end()); };
    return a.text_ == b.text_ && a.normalized_ == b.normalized_ && a.hasNumberToken_ == b.hasNumberToken_ &&
           same(a.tokens(), b.tokens()) && same(a.units(), b.units()) && a.vocabCount_ == b.vocabCount_ &&
           a.rowScore_ == b.rowScore_ && a.rowCovered_ == b.rowCovered_ && a.rowKind_ == b.rowKind_ &&
           a.rowUnit_ == b.rowUnit_;
}

std::span<const std::size_t> PreparedQuery::scoringCells(std::int32_t row) const {
    // The cells preparation wrote are exactly those that score.
    const auto r = static_cast<std::size_t>(row);
    if (row < 0 || r >= scratch_.written.rowCount) return {};
    return scratch_.written.rows[r];
}

namespace {

// Element `i`, made when the vector has not been that long before.
template <class T>
T& slot(std::vector<T>& v, std::size_t i) {
    if (i == v.size()) v.emplace_back();
    return v[i];
}

std::uint8_t cappedCount(std::size_t count) { return static_cast<std::uint8_t>(std::min<std::size_t>(count, 255)); }

}  // namespace

// One preparation: fills the query's tables from the index's vocabulary.
class PreparedQuery::Builder {
public:
    Builder(const SearchIndex& index, PreparedQuery& query) : index_(index), q_(query), s_(query.scratch_) {}

    void run(std::string_view text) {
        keepPast();
        q_.text_.assign(text);
        TextNormalizer::tokenize(text, false, s_.words);
        const std::vector<NormalizedWord>& words = s_.words.words;
        q_.normalized_.clear();
        for (const NormalizedWord& word : words) {
            if (!q_.normalized_.empty()) q_.normalized_.push_back(' ');
            q_.normalized_.append(word.text);
        }

        const std::size_t count = std::min(words.size(), maxWords);
        q_.unitCount_ = 0;
        q_.tokenCount_ = count;
        q_.vocabCount_ = index_.vocabCount();
        q_.hasNumberToken_ = false;
        rows_ = 0;
        for (std::size_t w = 0; w < count; ++w) {
            if (words[w].number || words[w].text == "x") q_.hasNumberToken_ = true;
            plan(words[w], slot(s_.plans, w));
        }
        for (std::size_t w = 0; w < count; ++w) {
            Token& token = slot(q_.tokens_, w);
            token.singleRow = rows_++;
            token.typeRow = s_.plans[w].typeSingles.empty() ? token.singleRow : rows_++;
        }

        makeFreshTables(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(q_.vocabCount_));

        for (std::size_t k = 0; k < q_.unitCount_; ++k)
            if (!copyPastRow(k)) fillUnitRow(k);
        for (std::size_t w = 0; w < count; ++w) {
            fillTokenRows(q_.tokens_[w], s_.plans[w]);
            buildToken(words[w], q_.tokens_[w], s_.plans[w]);
        }
        s_.tablesIndex = index_.identity();
    }

private:
    // Moves the tables and units made last aside; buffers change hands.
    void keepPast() {
        s_.pastIndex = s_.tablesIndex;
        s_.tablesIndex = 0;
        s_.pastVocabCount = q_.vocabCount_;
        std::swap(s_.unitTexts, s_.pastUnitTexts);
        s_.pastUnits.clear();
        for (std::size_t k = 0; k < q_.unitCount_; ++k)
            s_.pastUnits.push_back({q_.units_[k].number, q_.units_[k].sign, q_.units_[k].row});
        q_.rowScore_.swap(s_.pastScore);
        q_.rowCovered_.swap(s_.pastCovered);
        q_.rowKind_.swap(s_.pastKind);
        q_.rowUnit_.swap(s_.pastUnit);
        std::swap(s_.written, s_.pastWritten);
    }

    // Every cell with the fresh values: score 0, covered 0, kind 0, unit -1.
    void makeFreshTables(std::size_t cells) {
        Scratch::WrittenCells& written = s_.written;
        const std::size_t size = q_.rowScore_.size();
        if (written.tableSize == size && q_.rowCovered_.size() == size && q_.rowKind_.size() == size &&
            q_.rowUnit_.size() == size) {
            for (std::size_t r = 0; r < written.rowCount; ++r)
                for (std::size_t c : written.rows[r]) {
                    q_.rowScore_[c] = 0.0f;
                    q_.rowCovered_[c] = 0;
                    q_.rowKind_[c] = 0;
                    q_.rowUnit_[c] = -1;
                }
            q_.rowScore_.resize(cells, 0.0f);
            q_.rowCovered_.resize(cells, 0);
            q_.rowKind_.resize(cells, 0);
            q_.rowUnit_.resize(cells, -1);
        } else {
            q_.rowScore_.assign(cells, 0.0f);
            q_.rowCovered_.assign(cells, 0);
            q_.rowKind_.assign(cells, 0);
            q_.rowUnit_.assign(cells, -1);
        }
        written.rowCount = static_cast<std::size_t>(rows_);
        if (written.rows.size() < written.rowCount) written.rows.resize(written.rowCount);
        for (std::size_t r = 0; r < written.rowCount; ++r) written.rows[r].clear();
        written.tableSize = cells;
    }

    // The unit's row as the preparation before scored it, when it had the
    // same unit against the same vocabulary.
    bool copyPastRow(std::size_t k) {
        if (s_.pastIndex != index_.identity() || s_.pastVocabCount != q_.vocabCount_) return false;
        const Scratch::WrittenCells& pastWritten = s_.pastWritten;
        if (pastWritten.tableSize != s_.pastScore.size()) return false;
        const Unit& unit = q_.units_[k];
        for (std::size_t j = 0; j < s_.pastUnits.size(); ++j) {
            const Scratch::PastUnit& past = s_.pastUnits[j];
            if (s_.pastUnitTexts[j] != s_.unitTexts[k] || past.number != unit.number || past.sign != unit.sign)
                continue;
            const auto pastRow = static_cast<std::size_t>(past.row);
            if (pastRow >= pastWritten.rowCount) return false;
            const std::size_t vocabCount = static_cast<std::size_t>(q_.vocabCount_);
            const std::size_t from = pastRow * vocabCount;
            const std::size_t to = static_cast<std::size_t>(unit.row) * vocabCount;
            std::vector<std::size_t>& written = s_.written.rows[static_cast<std::size_t>(unit.row)];
            // A unit row names its own unit wherever it scores.
            const auto own = static_cast<std::int16_t>(k);
            for (std::size_t c : pastWritten.rows[pastRow]) {
                const std::size_t cell = to + (c - from);
                q_.rowScore_[cell] = s_.pastScore[c];
                q_.rowCovered_[cell] = s_.pastCovered[c];
                q_.rowKind_[cell] = s_.pastKind[c];
                q_.rowUnit_[cell] = s_.pastUnit[c] < 0 ? std::int16_t{-1} : own;
                written.push_back(cell);
            }
            return true;
        }
        return false;
    }

    void plan(const NormalizedWord& word, Plan& plan) {
        plan.singles.clear();
        plan.typeSingles.clear();
        plan.phraseCount = 0;
        plan.direct = unitFor(word);
        // Numbers get no synonyms.
        if (word.number) return;
        const Synonyms& synonyms = index_.synonyms();
        const std::vector<Synonyms::Target>& targets = synonyms.targets(word.text);
        const std::vector<std::vector<NormalizedWord>>& targetWords = synonyms.targetWords(word.text);
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const Synonyms::Target& target = targets[k];
            const std::vector<NormalizedWord>& words = targetWords[k];
            if (words.size() == 1) {
                const std::int32_t unit = unitFor(words.front());
                (target.scope == Synonyms::Target::Scope::pluginType ? plan.typeSingles : plan.singles).push_back(unit);
                continue;
            }
            Phrase& phrase = slot(plan.phrases, plan.phraseCount++);
            phrase.scope = target.scope;
            phrase.units.clear();
            for (const NormalizedWord& targetWord : words) phrase.units.push_back(unitFor(targetWord));
        }
    }

    // Units are shared by text; a new one gets the next row.
    std::int32_t unitFor(const NormalizedWord& word) {
        for (std::size_t k = 0; k < q_.unitCount_; ++k)
            if (s_.unitTexts[k] == word.text) return static_cast<std::int32_t>(k);
        const std::size_t k = q_.unitCount_++;
        slot(s_.unitTexts, k).assign(word.text);
        Unit& unit = slot(q_.units_, k);
        unit.scalars.clear();
        for (std::size_t pos = 0; pos < word.text.size();)
            unit.scalars.push_back(unicode::decodeScalar(word.text, pos));
        unit.number = word.number;
        unit.sign = static_cast<std::int8_t>(word.sign);
        unit.row = rows_++;
        return static_cast<std::int32_t>(k);
    }

    void write(std::int32_t row, std::size_t vocab, float score, std::size_t covered, MatchKind kind,
               std::size_t unit) {
        const std::size_t c = static_cast<std::size_t>(row) * static_cast<std::size_t>(q_.vocabCount_) + vocab;
        q_.rowScore_[c] = score;
        q_.rowCovered_[c] = cappedCount(covered);
        q_.rowKind_[c] = static_cast<std::uint8_t>(kind);
        q_.rowUnit_[c] = static_cast<std::int16_t>(unit);
        s_.written.rows[static_cast<std::size_t>(row)].push_back(c);
    }

    void fillUnitRow(std::size_t k) {
        const Unit& unit = q_.units_[k];
        if (unit.number) {
            fillNumberRow(unit, k);
            return;
        }
        const std::size_t n = unit.scalars.size();
        if (n == 0) return;
        const char32_t* u = unit.scalars.data();
        const char32_t first = u[0];
        const std::uint64_t mask = characterMask(unit.scalars);
        const int maxDistance = n < 8 ? 1 : 2;
        // Read once: the writes below could alias them for the compiler.
        const char32_t* chars = index_.vocabChars().data();
        const std::int32_t* starts = index_.vocabStart().data();
        const std::int32_t* lengths = index_.vocabLength().data();
        const std::uint64_t* masks = index_.vocabMask().data();
        const std::int32_t* numeric = index_.numericVocab().data();
        const std::int32_t* numericEnd = numeric + index_.numericVocab().size();
        const std::size_t vocabCount = static_cast<std::size_t>(q_.vocabCount_);

        for (std::size_t i = 0; i < vocabCount; ++i) {
            // Entries with a number, ascending, are skipped.
            if (numeric != numericEnd && static_cast<std::size_t>(*numeric) == i) {
                ++numeric;
                continue;
            }
            const std::size_t v = static_cast<std::size_t>(lengths[i]);
            const std::uint64_t missing = mask & ~masks[i];
            // Every rule but the typo needs all of the unit's characters in
            // the word: most entries end here without their characters read.
            if (missing != 0) {
                if (n > 3 && v + 1 >= n && hasAtMostBits(missing, maxDistance) &&
                    s_.typo.typoPrefixMatches({u, n}, {chars + starts[i], v}, maxDistance))
                    write(unit.row, i, 0.4f, std::min(n, v), MatchKind::typo, k);
                continue;
            }
            const char32_t* w = chars + starts[i];
            if (n <= v && w[0] == first && std::equal(u, u + n, w)) {
                if (n == v) {
                    write(unit.row, i, 1.0f, n, MatchKind::exact, k);
                } else {
                    write(unit.row, i, prefixScore(n, v), n, MatchKind::prefix, k);
                }
                continue;
            }
            if (n < 3) continue;
            if (n < v && infixAt(u, n, w, v)) {
                write(unit.row, i, 0.5f, n, MatchKind::infix, k);
                continue;
            }
            if (n != 3 && v + 1 >= n && s_.typo.typoPrefixMatches({u, n}, {w, v}, maxDistance)) {
                write(unit.row, i, 0.4f, std::min(n, v), MatchKind::typo, k);
                continue;
            }
            if (n < v && w[0] == first && isSubsequence(u, n, w, v))
                write(unit.row, i, 0.3f, n, MatchKind::subsequence, k);
        }
    }

    // Numbers match numeric entries only: a signed unit the same sign, an
    // unsigned one any sign, a signed entry then scoring 0.9.
    void fillNumberRow(const Unit& unit, std::size_t k) {
        for (std::int32_t id : index_.numericVocab()) {
            const std::size_t i = static_cast<std::size_t>(id);
            if (index_.vocabNumber()[i] != unit.number) continue;
            const std::int8_t sign = index_.vocabSign()[i];
            float score = 1.0f;
            if (unit.sign != 0) {
                if (sign != unit.sign) continue;
            } else if (sign != 0) {
                score = 0.9f;
            }
            write(unit.row, i, score, static_cast<std::size_t>(index_.vocabLength()[i]), MatchKind::number, k);
        }
    }

    static bool infixAt(const char32_t* u, std::size_t n, const char32_t* w, std::size_t v) {
        for (std::size_t j = 1; j + n <= v; ++j)
            if (std::equal(u, u + n, w + j)) return true;
        return false;
    }

    static bool isSubsequence(const char32_t* u, std::size_t n, const char32_t* w, std::size_t v) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < v && j < n; ++i)
            if (w[i] == u[j]) ++j;
        return j == n;
    }

    // A source wins a cell only with a strictly higher score, so the word
    // itself beats a synonym that scores the same.
    void fillFrom(std::int32_t row, std::int32_t unitIndex, float factor) {
        const std::size_t vocabCount = static_cast<std::size_t>(q_.vocabCount_);
        const auto sourceRow = static_cast<std::size_t>(q_.units_[static_cast<std::size_t>(unitIndex)].row);
        const std::size_t from = sourceRow * vocabCount;
        const std::size_t to = static_cast<std::size_t>(row) * vocabCount;
        std::vector<std::size_t>& written = s_.written.rows[static_cast<std::size_t>(row)];
        // Only the cells the source wrote can win: the others score 0.
        for (std::size_t c : s_.written.rows[sourceRow]) {
            const std::size_t cell = to + (c - from);
            const float candidate = q_.rowScore_[c] * factor;
            if (!(candidate > q_.rowScore_[cell])) continue;
            if (q_.rowScore_[cell] == 0.0f) written.push_back(cell);
            q_.rowScore_[cell] = candidate;
            q_.rowCovered_[cell] = q_.rowCovered_[c];
            q_.rowKind_[cell] = q_.rowKind_[c];
            q_.rowUnit_[cell] = static_cast<std::int16_t>(unitIndex);
        }
    }

    void fillTokenRows(const Token& token, const Plan& plan) {
        const auto fill = [&](std::int32_t row) {
            fillFrom(row, plan.direct, 1.0f);
            for (std::int32_t unit : plan.singles) fillFrom(row, unit, 0.9f);
        };
        fill(token.singleRow);
        if (token.typeRow == token.singleRow) return;
        fill(token.typeRow);
        for (std::int32_t unit : plan.typeSingles) fillFrom(token.typeRow, unit, 0.9f);
    }

    void buildToken(const NormalizedWord& word, Token& token, const Plan& plan) {
        const Unit& direct = q_.units_[static_cast<std::size_t>(plan.direct)];
        token.text.assign(word.text);
        token.scalars.assign(direct.scalars.begin(), direct.scalars.end());
        token.isOptional = TextNormalizer::optionalQueryWords().contains(std::string_view(word.text));
        token.isIgnorable = TextNormalizer::spanishFunctionWords().contains(std::string_view(word.text)) &&
                            !TextNormalizer::stopWords().contains(std::string_view(word.text));
        token.isAcronymCandidate = !word.number && direct.scalars.size() >= 2 &&
                                   std::all_of(direct.scalars.begin(), direct.scalars.end(), unicode::isAlphabetic);

        for (Phrase& phrase : token.phrases) s_.sparePhrases.push_back(std::move(phrase));
        token.phrases.clear();
        for (std::size_t p = 0; p < plan.phraseCount; ++p) {
            const Phrase& planned = plan.phrases[p];
            Phrase& phrase = appendReusing(token.phrases, s_.sparePhrases);
            phrase.scope = planned.scope;
            phrase.units.assign(planned.units.begin(), planned.units.end());
            phrase.unitRows.clear();
            for (std::int32_t unit : planned.units)
                phrase.unitRows.push_back(q_.units_[static_cast<std::size_t>(unit)].row);
        }
    }

    const SearchIndex& index_;
    PreparedQuery& q_;
    Scratch& s_;
    std::int32_t rows_ = 0;
};

PreparedQuery SearchIndex::prepare(std::string_view text) const {
    PreparedQuery query;
    prepare(text, query);
    return query;
}

void SearchIndex::prepare(std::string_view text, PreparedQuery& into) const {
    PreparedQuery::Builder(*this, into).run(text);
}

}  // namespace vexmoor
