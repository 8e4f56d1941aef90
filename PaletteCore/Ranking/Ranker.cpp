/*
 * Ranks index items against a typed query and builds the per-item score tables the empty palette
 * also reads. `RankerCache` holds the index, the learning model and tables derived from them; it
 * is reused whenever the same index pointer comes back, and it remembers the tables of the last
 * context. A `Ranker` copies shared tables from a cache at construction and adds learning computed
 * for its own `now`. `rank` prepares the query, bounds every candidate's total, rates only
 * candidates that could still place in the top `limit`, then fills the output rows. It writes into
 * `scratch_` although it is const, so calls on one ranker share those buffers.
 */
#include "PaletteCore/Ranking/Ranker.hpp"

#include "PaletteCore/Support/BufferReuse.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vexmoor {

const Availability& Availability::unknown() {
    // One default-constructed instance shared by every caller.
    static const Availability availability;
    return availability;
}

double ScoreBreakdown::total() const {
    // Text is weighted by 100, so a text score of 0.5 contributes 50; the boosts are clamped only
    // as a sum, and the availability penalty sits outside the clamp so it is never cut short.
    const double boost = context + prior + learning + queryMemory + favorite;
    return text * 100 + std::clamp(boost, Ranker::minBoost, Ranker::maxBoost) + availability;
}

namespace {

// Halves away from zero; scores are finite and far inside the range.
std::int64_t quantized(double value) { return std::llround(value * 1000); }

}  // namespace

// A null index or model is replaced by an empty one. `keys_` reads `*index_` and `learning_` reads
// `*model_` and `*keys_`, so those members must be initialized first, which in C++ follows their
// declaration order.
RankerCache::RankerCache(std::shared_ptr<const SearchIndex> index, std::shared_ptr<const LearningModel> model)
    : index_(index ? std::move(index) : std::make_shared<const SearchIndex>()),
      model_(model ? std::move(model) : std::make_shared<const LearningModel>()),
      keys_(std::make_shared<const ItemKeys>(*index_)),
      learning_(std::make_unique<ItemLearning>(*model_, *keys_)) {}

// Shares the index, keys and title words with `previous`; only learning is rebuilt for the new
// model, and the last context's tables are not carried over since they hold contextual learning
// from the old model.
RankerCache::RankerCache(const RankerCache& previous, std::shared_ptr<const LearningModel> model)
    : index_(previous.index_),
      model_(model ? std::move(model) : std::make_shared<const LearningModel>()),
      keys_(previous.keys_),
      titleWords_(previous.titleWords_),
      learning_(std::make_unique<ItemLearning>(*model_, *keys_)) {}

std::shared_ptr<RankerCache> RankerCache::madeFrom(const RankerCache* kept, std::shared_ptr<const SearchIndex> index,
                                                   std::shared_ptr<const LearningModel> model) {
    // Reuse is decided by pointer identity, not by comparing index contents; a null `kept` always
    // builds a fresh cache.
    if (kept && kept->index_ == index) return std::make_shared<RankerCache>(*kept, std::move(model));
    return std::make_shared<RankerCache>(std::move(index), std::move(model));
}

void RankerCache::prepareHighlights() {
    // Built once on first request; caches later made from this one share it.
    if (!titleWords_) titleWords_ = std::make_shared<const TitleWords>(*index_);
}

void RankerCache::prepareContext(const RankingContext& context, const ContextRules& rules,
                                 const StaticPriors& priors, const ColdStartTable& coldStart) {
    // Fills the last-context slot ahead of time, discarding the result.
    contextTables(context, rules, priors, coldStart);
}

std::shared_ptr<const RankerCache::ContextTables> RankerCache::contextTables(const RankingContext& context,
                                                                             const ContextRules& rules,
                                                                             const StaticPriors& priors,
                                                                             const ColdStartTable& coldStart) {
    // Only the most recent context is remembered: a match on all four inputs returns the same
    // shared tables, and any difference rebuilds and replaces them.
    if (const ContextTables* last = lastContext_.get())
        if (last->context == context && last->rules == rules && last->priors == priors &&
            last->coldStart == coldStart)
            return lastContext_;
    const SearchIndex& x = *index_;
    const auto n = static_cast<std::size_t>(x.count());
    auto tables = std::make_shared<ContextTables>(
        ContextTables{.context = context, .rules = rules, .priors = priors, .coldStart = coldStart});
    ContextTables& t = *tables;
    t.contextScores = rules.scores(x, context);

    // A prior depends on the category alone: one per category, and 0 for
    // the items without one.
    t.priorScores.assign(n, 0.0);
    for (const auto& [category, items] : x.categoryItems()) {
        // The prior is computed from the category's first item and assigned to every item listed
        // under that category.
        const double prior =
            priors.score(x.items()[static_cast<std::size_t>(items.front())], context.window, model_->usedCategories());
        for (std::int32_t i : items) t.priorScores[static_cast<std::size_t>(i)] = prior;
    }

    t.curatedWeights.assign(n, 0.0);
    // References absent from the index are ignored; if one appears twice, the later weight stands.
    for (const auto& [ref, weight] : coldStart.weights(context))
        if (auto found = x.indexOf(ref)) t.curatedWeights[static_cast<std::size_t>(*found)] = weight;

    // The cold-start weight and the positive part of the context score both
    // count as prior; a negative context score does not lower it.
    std::vector<double> learningPriors(n);
    // Curated 2 with context -3 gives a prior of 2; with context 4 it gives 6.
    for (std::size_t i = 0; i < n; ++i) learningPriors[i] = t.curatedWeights[i] + std::max(t.contextScores[i], 0.0);
    t.contextual = learning_->contextual(learningPriors, UsageContext::from(context));
    lastContext_ = std::move(tables);
    return lastContext_;
}

Ranker::Ranker(std::shared_ptr<const SearchIndex> index, RankingContext context,
               std::shared_ptr<const LearningModel> model, std::vector<ItemRef> favorites, Availability availability,
               Date now, const ContextRules& rules, const StaticPriors& priors, ColdStartTable coldStart)
    : Ranker(RankerCache(std::move(index), std::move(model)), context, std::move(favorites), std::move(availability),
             now, rules, priors, std::move(coldStart)) {}

Ranker::Ranker(RankerCache&& cache, RankingContext context, std::vector<ItemRef> favorites, Availability availability,
               Date now, const ContextRules& rules, const StaticPriors& priors, ColdStartTable coldStart)
    : Ranker(cache, context, std::move(favorites), std::move(availability), now, rules, priors,
             std::move(coldStart)) {}

Ranker::Ranker(RankerCache& cache, RankingContext context, std::vector<ItemRef> favorites, Availability availability,
               Date now, const ContextRules& rules, const StaticPriors& priors, ColdStartTable coldStart)
    : index_(cache.index_), context_(context), model_(cache.model_), availability_(std::move(availability)), now_(now) {
    const SearchIndex& x = *index_;
    const auto n = static_cast<std::size_t>(x.count());

    auto tables = std::make_shared<Tables>();
    Tables& t = *tables;
    t.keys = cache.keys_;
    t.titleWords = cache.titleWords_;
    // This may replace the cache's remembered context, so it also affects later rankers built from
    // the same cache.
    t.context = cache.contextTables(context_, rules, priors, coldStart);
    t.favorites = std::move(favorites);
    t.coldStart = std::move(coldStart);
    const RankerCache::ContextTables& c = *t.context;

    t.learning = {.contextual = c.contextual,
                  .sequence = cache.learning_->sequence(now_),
                  .recency = cache.learning_->recency(now_)};
    t.memberLearningTotals.resize(n);
    for (std::size_t i = 0; i < n; ++i) t.memberLearningTotals[i] = t.learning.total(i);
    t.learningTotals = t.memberLearningTotals;
    // A family's representative gets the best learning total among its members: members at 1.0 and
    // 3.5 give it 3.5 in `learningTotals`, while `memberLearningTotals` keeps each item's own
    // value. Each family needs at least one member for `front()`.
    for (const CommandFamily& family : x.families()) {
        double best = t.memberLearningTotals[static_cast<std::size_t>(family.members.front())];
        for (std::int32_t member : family.members)
            best = std::max(best, t.memberLearningTotals[static_cast<std::size_t>(member)]);
        t.learningTotals[static_cast<std::size_t>(family.representative())] = best;
    }

    t.favoriteSet.insert(t.favorites.begin(), t.favorites.end());
    // Only items with a favorite's storage key can be that favorite.
    t.isFavorite.assign(n, 0);
    for (const ItemRef& favorite : t.favoriteSet)
        t.keys->forEach(favorite.storageKey(), [&](std::int32_t i) {
            if (x.items()[static_cast<std::size_t>(i)].ref == favorite) t.isFavorite[static_cast<std::size_t>(i)] = 1;
        });

    // Summed as ScoreBreakdown::total sums them, query memory 0 included,
    // so that a bound made from these is the total a breakdown gives.
    t.boosts.resize(n);
    t.memberBoosts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double favorite = t.isFavorite[i] ? favoritePoints : 0;
        const auto boost = [&](double learning) {
            return std::clamp(c.contextScores[i] + c.priorScores[i] + learning + 0.0 + favorite, minBoost, maxBoost);
        };
        // `boosts` serve family ranking, where a representative carries its best member's
        // learning; `memberBoosts` serve ranking of single items.
        t.boosts[i] = boost(t.learningTotals[i]);
        t.memberBoosts[i] = boost(t.memberLearningTotals[i]);
    }

    tables_ = std::move(tables);
    dimmed_ = dimmedItems(x, availability_);
}

std::vector<std::uint8_t> Ranker::dimmedItems(const SearchIndex& index, const Availability& availability) {
    std::vector<std::uint8_t> dimmed(static_cast<std::size_t>(index.count()), 0);
    // Unreliable availability, or nothing disabled, leaves every item undimmed.
    if (!availability.isReliable || availability.disabled.empty()) return dimmed;
    for (std::size_t i = 0; i < dimmed.size(); ++i) dimmed[i] = availability.isDisabled(index.items()[i].ref) ? 1 : 0;
    return dimmed;
}

Ranker Ranker::with(Availability availability) const {
    // The copy shares the score tables and recomputes only the dimming flags.
    Ranker copy(*this);
    copy.availability_ = std::move(availability);
    copy.dimmed_ = dimmedItems(*index_, copy.availability_);
    return copy;
}

SearchScope Ranker::favoritesScope() const { return SearchScope::items(tables_->favoriteSet); }

// Query memory is left at 0; callers that have a remembered score fill it in.
ScoreBreakdown Ranker::breakdown(std::int32_t item, double textScore, bool asFamily) const {
    const auto i = static_cast<std::size_t>(item);
    const Tables& t = *tables_;
    return {.text = textScore,
            .context = t.context->contextScores[i],
            .prior = t.context->priorScores[i],
            .learning = asFamily ? t.learningTotals[i] : t.memberLearningTotals[i],
            .queryMemory = 0,
            .favorite = t.isFavorite[i] ? favoritePoints : 0,
            .availability = dimmed_[i] ? unavailablePoints : 0};
}

std::vector<RankedResult> Ranker::rank(std::string_view query, const SearchScope& scope, std::size_t limit) const {
    std::vector<RankedResult> out;
    rank(query, scope, limit, out);
    return out;
}

void Ranker::rank(std::string_view query, const SearchScope& scope, std::size_t limit,
                  std::vector<RankedResult>& out) const {
    const SearchIndex& x = *index_;
    const Tables& t = *tables_;
    PreparedQuery& prepared = scratch_.query;
    x.prepare(query, prepared);
    // Rows dropped keep their buffers in the scratch for later keystrokes.
    std::vector<RankedResult>& spareRows = scratch_.spareRows;
    // Shrinking moves rows into the spare pool; growing takes rows from it through
    // `appendReusing`.
    const auto keepRows = [&](std::size_t count) {
        while (out.size() > count) {
            spareRows.push_back(std::move(out.back()));
            out.pop_back();
        }
        while (out.size() < count) appendReusing(out, spareRows);
    };
    // An empty query over the whole index yields no rows, while an empty query in a narrower scope
    // still lists that scope; a zero limit always yields none.
    if ((prepared.isEmpty() && scope.tag() == SearchScope::Case::all) || limit == 0) {
        keepRows(0);
        return;
    }
    // The items the query memory names, looked up once rather than per match.
    std::vector<Remembered>& remembered = scratch_.remembered;
    remembered.clear();
    const LearningModel::QueryMemory* memory =
        prepared.isEmpty() ? nullptr
                           : model_->queryMemory(prepared.normalized(), scratch_.memoryWords, scratch_.memoryKey);
    if (memory) {
        // Every pick is totalled before any score, because each key's score is measured against
        // the total.
        std::int64_t total = 0;
        for (const auto& [key, picks] : memory->picks) total = QueryMemoryScores::addPicks(total, picks);
        for (const auto& [key, picks] : memory->picks) {
            const double score = QueryMemoryScores::score(picks, total);
            const bool elevates = QueryMemoryScores::elevates(picks, total);
            t.keys->forEach(key, [&](std::int32_t i) { remembered.push_back({i, score, elevates}); });
        }
        // Sorted by item so the candidate loop below can walk both lists together in one pass.
        std::sort(remembered.begin(), remembered.end(),
                  [](const Remembered& a, const Remembered& b) { return a.item < b.item; });
    }
    std::size_t nextRemembered = 0;

    // Each candidate's score is bounded before its text is rated: its
    // boosts are known, its text score has a bound. One that cannot pass
    // the standing of the `limit` best rows rated so far is not rated.
    std::vector<SearchIndex::Candidate>& candidates = scratch_.candidates;
    x.candidates(prepared, scope, scratch_.matcher, candidates);
    // Items are ranked as families unless the query has a number token or the scope names specific
    // items.
    const bool asFamily = !prepared.hasNumberToken() && scope.tag() != SearchScope::Case::items;

    // Every candidate's bound first; which of them are rated is decided below.
    std::vector<Bounded>& bounded = scratch_.bounded;
    bounded.clear();
    const std::vector<double>& boosts = asFamily ? t.boosts : t.memberBoosts;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const SearchIndex::Candidate& candidate = candidates[c];
        const auto i = static_cast<std::size_t>(candidate.item);
        // Candidates come in ascending item order, as the remembered items do.
        while (nextRemembered < remembered.size() && remembered[nextRemembered].item < candidate.item) ++nextRemembered;
        const Remembered* memo = nextRemembered < remembered.size() && remembered[nextRemembered].item == candidate.item
                                     ? &remembered[nextRemembered]
                                     : nullptr;
        double total = 0;
        // With a remembered score the full breakdown is summed; otherwise the precomputed clamped
        // boost gives the same sum with memory 0, plus the dimming penalty.
        if (memo) {
            ScoreBreakdown b = breakdown(candidate.item, candidate.textBound, asFamily);
            b.queryMemory = memo->score;
            total = b.total();
        } else {
            total = candidate.textBound * 100 + boosts[i] + (dimmed_[i] ? unavailablePoints : 0);
        }
        // The memo is stored as an offset into `remembered`, with -1 meaning none.
        bounded.push_back({.isAvailable = dimmed_[i] == 0,
                           .isExact = candidate.isExact || (memo && memo->elevates),
                           .total = total,
                           .candidate = static_cast<std::int32_t>(c),
                           .memo = memo ? static_cast<std::int32_t>(memo - remembered.data()) : -1});
    }
    const auto stronger = [](const Bounded& a, const Bounded& b) {
        // Lexicographic: availability first, then exactness, then the total.
        return std::tie(a.isAvailable, a.isExact, a.total) > std::tie(b.isAvailable, b.isExact, b.total);
    };

    std::vector<Scored>& scored = scratch_.scored;
    scored.clear();
    std::vector<Standing>& standings = scratch_.standings;
    standings.clear();
    // Comparing with greater makes a min-heap, so `front()` is the weakest standing kept.
    const auto lower = [](const Standing& a, const Standing& b) { return a > b; };
    const auto canPlace = [&](const Bounded& bound) {
        // While fewer than `limit` rows are standing, any candidate can place.
        return standings.size() < limit ||
               standings.front().canBePassedBy(bound.isAvailable, bound.isExact, bound.total);
    };
    const auto rate = [&](const Bounded& bound) {
        const SearchIndex::Candidate& candidate = candidates[static_cast<std::size_t>(bound.candidate)];
        const Remembered* memo = bound.memo < 0 ? nullptr : &remembered[static_cast<std::size_t>(bound.memo)];
        // A bound does not guarantee a match; a rejected candidate adds no row and no standing.
        const std::optional<TextMatch> match = x.rate(prepared, candidate, scratch_.matcher);
        if (!match) return;
        ScoreBreakdown b = breakdown(candidate.item, match->textScore, asFamily);
        bool isExact = match->isExact;
        // Query memory only for items the text matched at all.
        if (memo && match->textScore > 0) {
            isExact = isExact || memo->elevates;
            b.queryMemory = memo->score;
        }
        const double score = b.total();
        const Scored& s = scored.emplace_back(Scored{.item = candidate.item,
                                                     .ratedTitle = scratch_.matcher.ratedTitle(),
                                                     .textScore = match->textScore,
                                                     .isDimmed = !bound.isAvailable,
                                                     .isExact = isExact,
                                                     .quantizedScore = quantized(score),
                                                     .quantizedText = quantized(match->textScore),
                                                     .score = score,
                                                     .queryMemory = b.queryMemory});
        // The heap keeps at most `limit` standings, dropping the weakest whenever it would grow
        // past that.
        standings.push_back({.isAvailable = !s.isDimmed, .isExact = s.isExact, .quantizedScore = s.quantizedScore});
        std::push_heap(standings.begin(), standings.end(), lower);
        if (standings.size() > limit) {
            std::pop_heap(standings.begin(), standings.end(), lower);
            standings.pop_back();
        }
    };

    // Ordering every bound costs more than rating most of them would, so
    // only the strongest few are picked out and rated best first: they set
    // a high standing early. Once one cannot place, none can; otherwise the
    // rest are scanned in any order, each checked against the standing.
    const std::size_t head = std::min(bounded.size(), std::max<std::size_t>(256, 4 * limit));
    const auto headEnd = bounded.begin() + static_cast<std::ptrdiff_t>(head);
    // Partitions so the head holds the strongest bounds, in no particular order until the sort
    // below.
    if (head < bounded.size()) std::nth_element(bounded.begin(), headEnd, bounded.end(), stronger);
    std::sort(bounded.begin(), headEnd, stronger);
    bool settled = false;
    for (auto it = bounded.begin(); it != headEnd; ++it) {
        if (!canPlace(*it)) {
            settled = true;
            break;
        }
        rate(*it);
    }
    // When the head settled the standing, the tail is skipped, since none of it is stronger than
    // the head.
    if (!settled)
        for (auto it = headEnd; it != bounded.end(); ++it)
            if (canPlace(*it)) rate(*it);

    const std::span<const std::string> keys = t.keys->keys();
    const auto before = [&x, keys](const Scored& a, const Scored& b) {
        if (a.isDimmed != b.isDimmed) return !a.isDimmed;
        if (a.isExact != b.isExact) return a.isExact;
        if (a.quantizedScore != b.quantizedScore) return a.quantizedScore > b.quantizedScore;
        if (a.quantizedText != b.quantizedText) return a.quantizedText > b.quantizedText;
        if (x.precedesOnTie(a.item, b.item, keys)) return true;
        // Neither goes first only in an index holding one reference twice;
        // the earlier item first keeps the order total there too.
        return !x.precedesOnTie(b.item, a.item, keys) && a.item < b.item;
    };
    // Only the first `limit` rows are needed. The order is total, so this
    // is the head of the fully sorted list; a heap also stays within
    // bounds should odd titles ever make the tie-break inconsistent.
    const std::size_t kept = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(), before);

    keepRows(kept);
    std::vector<CommandFamily>& spareFamilies = scratch_.spareFamilies;
    for (std::size_t r = 0; r < kept; ++r) {
        const Scored& s = scored[r];
        const SearchItem& item = x.items()[static_cast<std::size_t>(s.item)];
        // A reference of another kind would be made anew: a spare row
        // holding one of this kind lends its buffers instead.
        if (out[r].ref.kind() != item.ref.kind()) {
            const auto sameKind = std::find_if(spareRows.begin(), spareRows.end(), [&](const RankedResult& spare) {
                return spare.ref.kind() == item.ref.kind();
            });
            // The swap moves the old row into the spare pool, where a later row of that kind may
            // reuse it.
            if (sameKind != spareRows.end()) std::swap(out[r], *sameKind);
        }
        RankedResult& row = out[r];
        row.item = s.item;
        row.ref = item.ref;
        row.title = item.title;
        row.isExact = s.isExact;
        row.isDimmed = s.isDimmed;
        row.score = s.score;
        // Rebuilt from the rated text score so the row shows the same parts its score was summed
        // from.
        row.breakdown = breakdown(s.item, s.textScore, asFamily);
        row.breakdown.queryMemory = s.queryMemory;
        const CommandFamily* family = asFamily ? x.familyOf(s.item) : nullptr;
        if (family) {
            // A spare family's storage is taken before assigning, so the copy can reuse its
            // buffers.
            if (!row.family && !spareFamilies.empty()) {
                row.family.emplace(std::move(spareFamilies.back()));
                spareFamilies.pop_back();
            }
            row.family = *family;
        } else if (row.family) {
            spareFamilies.push_back(std::move(*row.family));
            row.family.reset();
        }
        // Writes into the row's own highlight buffer, reusing its storage.
        x.highlights(s.item, prepared, scratch_.matcher, t.titleWords.get(), s.ratedTitle, row.highlights);
    }
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::Availability>::operator()(const vexmoor::Availability& availability) const {
    // Summed, so the order the set holds its members in does not count.
    std::size_t members = 0;
    for (const auto& ref : availability.disabled) members += std::hash<vexmoor::ItemRef>{}(ref);
    // The set's size and the sum of its members' hashes are combined with the reliability flag.
    std::size_t seed = availability.disabled.size();
    vexmoor::hashCombine(seed, members);
    vexmoor::hashAppend(seed, availability.isReliable);
    return seed;
}

std::size_t std::hash<vexmoor::ScoreBreakdown>::operator()(const vexmoor::ScoreBreakdown& b) const noexcept {
    // Each of the seven parts enters in a fixed order.
    std::size_t seed = std::hash<double>{}(b.text);
    for (double part : {b.context, b.prior, b.learning, b.queryMemory, b.favorite, b.availability})
        vexmoor::hashAppend(seed, part);
    return seed;
}

std::size_t std::hash<vexmoor::RankedResult>::operator()(const vexmoor::RankedResult& r) const {
    std::size_t seed = std::hash<std::int32_t>{}(r.item);
    vexmoor::hashAppend(seed, r.ref);
    vexmoor::hashAppend(seed, r.title);
    vexmoor::hashAppend(seed, r.isExact);
    vexmoor::hashAppend(seed, r.isDimmed);
    vexmoor::hashAppend(seed, r.score);
    vexmoor::hashAppend(seed, r.breakdown);
    // The presence flag and the highlight count keep a missing family or an empty highlight list
    // from hashing like a shifted neighbouring field.
    vexmoor::hashAppend(seed, r.family.has_value());
    if (r.family) vexmoor::hashAppend(seed, *r.family);
    vexmoor::hashCombine(seed, r.highlights.size());
    for (const auto& range : r.highlights) vexmoor::hashAppend(seed, range);
    return seed;
}
