/*
 * Builds the rows shown when nothing is typed: a run-again entry, favorites, suggestions and
 * recents, and hashes them. `emptyPalette` fills the rows in that order and keeps one set of
 * placed references, so each later row skips what an earlier row holds; `suggestions` receives
 * that set as its exclusion list. A suggestion must be undimmed and have a positive curated weight
 * or enough observed runs in the context's specific buckets. Candidates are ranked by summed
 * learning and context scores; last time's picks keep their places, and a newcomer replaces one
 * only by a clear margin.
 */
#include "PaletteCore/Ranking/EmptyPalette.hpp"

#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

namespace vexmoor {

std::vector<ItemRef> EmptyPalette::all() const {
    std::vector<ItemRef> out;
    // The reserve is the exact final size, so the inserts below never reallocate.
    out.reserve((runAgain ? 1 : 0) + favorites.size() + suggestions.size() + recents.size());
    if (runAgain) out.push_back(*runAgain);
    out.insert(out.end(), favorites.begin(), favorites.end());
    out.insert(out.end(), suggestions.begin(), suggestions.end());
    out.insert(out.end(), recents.begin(), recents.end());
    return out;
}

// A plain sum of the three learning tables and the context and prior scores; unlike the ranker's
// boosts it is not clamped and has no favorite points. The item must be a valid index into these
// tables.
double Ranker::suggestionScore(std::int32_t item) const {
    const auto i = static_cast<std::size_t>(item);
    const Tables& t = *tables_;
    return t.learning.contextual[i] + t.learning.sequence[i] + t.learning.recency[i] + t.context->contextScores[i] +
           t.context->priorScores[i];
}

namespace {

// The model's counter maps of the buckets that exist.
std::vector<const LearningModel::CounterMap*> bucketMaps(const LearningModel& model,
                                                         std::span<const std::string> buckets) {
    // Buckets the model does not hold are skipped, so the result can be shorter than `buckets`, or
    // empty.
    std::vector<const LearningModel::CounterMap*> out;
    for (const std::string& key : buckets)
        if (auto it = model.buckets().find(key); it != model.buckets().end()) out.push_back(&it->second);
    return out;
}

// An empty bucket list gives false, as does a key whose counters all fall below the minimum.
bool observed(std::string_view key, const std::vector<const LearningModel::CounterMap*>& buckets) {
    for (const auto* counters : buckets)
        if (auto it = counters->find(key); it != counters->end() && it->second.count >= Ranker::minObservedExecutions)
            return true;
    return false;
}

}  // namespace

bool Ranker::isSuggestible(std::int32_t item) const {
    // Uses the specific buckets of the ranker's own context.
    return isSuggestible(item, UsageContext::from(context_).specificBuckets());
}

// Broader buckets (the selection alone, the global one) never make an item
// suggestible: what fits anywhere is no suggestion for here.
bool Ranker::isSuggestible(std::int32_t item, std::span<const std::string> buckets) const {
    const auto i = static_cast<std::size_t>(item);
    // A positive curated weight qualifies an item even with no observed runs at all.
    if (curatedWeights()[i] > 0) return true;
    return observed(tables_->keys->keys()[i], bucketMaps(*model_, buckets));
}

bool Ranker::canRunAgain(const ItemRef& ref) const {
    // A slot reference is judged by its action alone, without any index lookup or dimming check; a
    // slot whose action is clear is never offered.
    if (const auto* slot = ref.as<ItemRef::SlotRef>()) return slot->action != SlotAction::clear;
    const auto found = index_->indexOf(ref);
    return found && !isDimmed(*found);
}

std::vector<ItemRef> Ranker::suggestions(const std::unordered_set<ItemRef>& excluding,
                                         std::span<const ItemRef> previous, std::size_t limit) const {
    struct Candidate {
        std::int32_t item = 0;
        double score = 0;
    };
    const SearchIndex& x = *index_;
    const Tables& t = *tables_;
    // Which items ran often enough here: each bucket's counters are walked
    // once rather than searched once per item.
    std::vector<std::uint8_t> observedHere(static_cast<std::size_t>(x.count()), 0);
    // One counter can mark several items, since `forEach` visits every item sharing the key.
    for (const auto* counters : bucketMaps(*model_, UsageContext::from(context_).specificBuckets()))
        for (const auto& [key, counter] : *counters) {
            if (counter.count < minObservedExecutions) continue;
            t.keys->forEach(key, [&](std::int32_t i) { observedHere[static_cast<std::size_t>(i)] = 1; });
        }
    const auto refOf = [&x](const Candidate& c) -> const ItemRef& {
        return x.items()[static_cast<std::size_t>(c.item)].ref;
    };

    std::vector<Candidate> candidates;
    std::unordered_map<ItemRef, Candidate> candidateOf;  // the first candidate of each reference
    for (std::int32_t i = 0; i < x.count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (dimmed_[at]) continue;
        // The same test as `isSuggestible`, read from the flags built above instead of searching
        // the buckets per item.
        if (!(t.context->curatedWeights[at] > 0) && !observedHere[at]) continue;
        const ItemRef& ref = x.items()[at].ref;
        if (excluding.contains(ref)) continue;
        candidates.push_back({i, suggestionScore(i)});
        // `try_emplace` keeps the first item for a reference, so an index holding one reference
        // twice still gives previous suggestions a single candidate.
        candidateOf.try_emplace(ref, candidates.back());
    }
    // Stable, so equal scores stay in ascending item order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

    // Last time's suggestions keep their places while they still qualify.
    std::vector<Candidate> result;
    std::unordered_set<ItemRef> taken;
    // Previous references that no longer qualify, or that repeat, are dropped; survivors keep
    // their earlier order ahead of any newcomer.
    for (const ItemRef& ref : previous) {
        if (result.size() >= limit) break;
        auto found = candidateOf.find(ref);
        if (found == candidateOf.end() || !taken.insert(ref).second) continue;
        result.push_back(found->second);
    }

    // A newcomer takes the weakest place only when it is clearly better,
    // so the rows do not shuffle at every opening.
    for (const Candidate& candidate : candidates) {
        if (taken.contains(refOf(candidate))) continue;
        if (result.size() < limit) {
            taken.insert(refOf(candidate));
            result.push_back(candidate);
            continue;
        }
        // With a zero limit the result is empty, and `min_element` would return its end.
        if (limit == 0) break;
        auto weakest = std::min_element(result.begin(), result.end(),
                                        [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
        // The margin is relative to the weakest score: weakest -4 needs more than -4 + 4 ×
        // hysteresis, since `abs` keeps the margin positive for negative scores. Candidates are
        // sorted best first and the weakest score never falls, so once one fails, every later one
        // fails too.
        if (!(candidate.score > weakest->score + suggestionHysteresis * std::abs(weakest->score))) break;
        // Keeps `taken` equal to the references in `result`; the newcomer takes the weakest's row
        // in place, so the other rows keep their positions.
        taken.erase(refOf(*weakest));
        taken.insert(refOf(candidate));
        *weakest = candidate;
    }

    std::vector<ItemRef> out;
    out.reserve(result.size());
    for (const Candidate& c : result) out.push_back(refOf(c));
    return out;
}

// The order of the steps sets precedence: run-again, then favorites, suggestions and recents, each
// skipping what `placed` already holds.
EmptyPalette Ranker::emptyPalette(const std::optional<RecentRun>& lastRun, std::span<const ItemRef> previousSuggestions,
                                  std::size_t maxRecents) const {
    const SearchIndex& x = *index_;
    EmptyPalette palette;
    std::unordered_set<ItemRef> placed;
    // Runnable now, and not shown yet.
    const auto offerable = [&](const ItemRef& ref) {
        const auto found = x.indexOf(ref);
        return found && !isDimmed(*found) && !placed.contains(ref);
    };

    // Compared as `date > now - window`, which cannot overflow for any date;
    // a run stamped after now passes too.
    const auto window = std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(runAgainWindow));
    // Run-again is checked with `canRunAgain`, not `offerable`, so a slot reference outside the
    // index can still be offered.
    if (lastRun && lastRun->date > now_ - window && canRunAgain(lastRun->ref)) {
        palette.runAgain = lastRun->ref;
        placed.insert(lastRun->ref);
    }

    for (const ItemRef& ref : tables_->favorites) {
        // Skipped favorites do not count toward `maxFavoriteRows`; later ones may still fill the
        // rows.
        if (palette.favorites.size() >= maxFavoriteRows) break;
        if (!offerable(ref)) continue;
        palette.favorites.push_back(ref);
        placed.insert(ref);
    }

    palette.suggestions = suggestions(placed, previousSuggestions, maxSuggestions);
    placed.insert(palette.suggestions.begin(), palette.suggestions.end());

    // Asks for as many recent items as the model has last runs. Already-placed or dimmed ones are
    // skipped without using up `maxRecents`; a zero `maxRecents` gives no recents.
    for (const ItemRef& ref : model_->recentItems(model_->lastRuns().size())) {
        if (palette.recents.size() >= maxRecents) break;
        if (!offerable(ref)) continue;
        palette.recents.push_back(ref);
        placed.insert(ref);
    }
    return palette;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::RecentRun>::operator()(const vexmoor::RecentRun& run) const {
    std::size_t seed = std::hash<vexmoor::ItemRef>{}(run.ref);
    // The date enters as its raw tick count since the epoch.
    vexmoor::hashAppend(seed, run.date.time_since_epoch().count());
    return seed;
}

std::size_t std::hash<vexmoor::EmptyPalette>::operator()(const vexmoor::EmptyPalette& palette) const {
    // An absent run-again starts the seed at 0.
    std::size_t seed = palette.runAgain ? std::hash<vexmoor::ItemRef>{}(*palette.runAgain) : 0;
    for (const auto* group : {&palette.favorites, &palette.suggestions, &palette.recents}) {
        // Hashing each group's size before its members separates palettes whose rows hold the same
        // items split differently, such as A in favorites and B in suggestions versus both in
        // favorites.
        vexmoor::hashCombine(seed, group->size());
        for (const auto& ref : *group) vexmoor::hashAppend(seed, ref);
    }
    return seed;
}
