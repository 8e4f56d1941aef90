#pragma once

#include "PaletteCore/Learning/ColdStart.hpp"
#include "PaletteCore/Learning/ItemLearning.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Ranking/ContextRules.hpp"
#include "PaletteCore/Ranking/EmptyPalette.hpp"
#include "PaletteCore/Search/CommandFamily.hpp"
#include "PaletteCore/Search/ItemKeys.hpp"
#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Search/TextMatch.hpp"
#include "PaletteCore/Search/TitleWords.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/UTF16Range.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexmoor {

// Which items cannot run in Cubase now.
struct Availability {
    std::unordered_set<ItemRef> disabled;
    bool isReliable = false;  // when false, nothing counts as disabled

    static const Availability& unknown();

    bool isDisabled(const ItemRef& ref) const { return isReliable && disabled.contains(ref); }

    friend bool operator==(const Availability&, const Availability&) = default;
};

// The parts of a ranked item's score.
struct ScoreBreakdown {
    double text = 0;  // 0...1
    double context = 0;
    double prior = 0;
    double learning = 0;
    double queryMemory = 0;
    double favorite = 0;
    double availability = 0;

    // text × 100, plus context, prior, learning, query memory and favorite
    // added in this order and clamped to [minBoost, maxBoost], plus
    // availability.
    double total() const;

    friend bool operator==(const ScoreBreakdown&, const ScoreBreakdown&) = default;
};

// One palette row.
struct RankedResult {
    std::int32_t item = 0;  // position in the index
    ItemRef ref;
    std::string title;
    bool isExact = false;
    bool isDimmed = false;
    double score = 0;
    ScoreBreakdown breakdown;
    std::optional<CommandFamily> family;  // when the row stands for its family
    std::vector<UTF16Range> highlights;   // in the title

    friend bool operator==(const RankedResult&, const RankedResult&) = default;
};

// What the rankers of one index and one learning model have in common,
// kept from one ranker to the next: each item's storage key and the items
// of each key, the model read by item number, each title's words (once
// asked for) and the tables of the last context ranked in (context rules,
// priors, cold-start weights, contextual learning). A ranker made with it
// computes only what changes with the moment: recency, the item run last,
// favorites and dimming, and gives exactly what a ranker made without it
// gives. A new index or model needs a new cache.
//
// Not thread safe: it is filled as rankers are made. The rankers share with
// it only what never changes once made.
class RankerCache {
public:
    RankerCache(std::shared_ptr<const SearchIndex> index, std::shared_ptr<const LearningModel> model);
    // Another model over the same index: what comes from the index alone is
    // taken over.
    RankerCache(const RankerCache& previous, std::shared_ptr<const LearningModel> model);
    RankerCache(const RankerCache&) = delete;
    RankerCache& operator=(const RankerCache&) = delete;

    const std::shared_ptr<const SearchIndex>& index() const { return index_; }
    const std::shared_ptr<const LearningModel>& model() const { return model_; }
    // Whether the cache ranks over these very values.
    bool isOver(const std::shared_ptr<const SearchIndex>& index,
                const std::shared_ptr<const LearningModel>& model) const {
        return index_ == index && model_ == model;
    }
    // A cache over `index` and `model`, taking over from `kept` (none, or
    // a cache over any values) what comes from the index alone when `kept`
    // is over the same index. Reads only what `kept` never changes.
    static std::shared_ptr<RankerCache> madeFrom(const RankerCache* kept, std::shared_ptr<const SearchIndex> index,
                                                 std::shared_ptr<const LearningModel> model);

    // Splits every title into its words now, so that the rankers made from
    // here on highlight without splitting titles per keystroke.
    void prepareHighlights();
    bool hasHighlights() const { return titleWords_ != nullptr; }
    // Makes the tables of a context ahead of the ranker that needs them.
    void prepareContext(const RankingContext& context, const ContextRules& rules, const StaticPriors& priors,
                        const ColdStartTable& coldStart);

private:
    friend class Ranker;

    // What depends on the context besides the index and the model.
    struct ContextTables {
        RankingContext context;
        ContextRules rules;
        StaticPriors priors;
        ColdStartTable coldStart;
        std::vector<double> contextScores;
        std::vector<double> priorScores;
        std::vector<double> curatedWeights;
        std::vector<double> contextual;  // the learning model's
    };

    // The tables of the last context asked for, made again for another.
    std::shared_ptr<const ContextTables> contextTables(const RankingContext& context, const ContextRules& rules,
                                                      const StaticPriors& priors, const ColdStartTable& coldStart);

    std::shared_ptr<const SearchIndex> index_;
    std::shared_ptr<const LearningModel> model_;
    std::shared_ptr<const ItemKeys> keys_;
    std::shared_ptr<const TitleWords> titleWords_;
    // Reads *model_ and *keys_, which it outlives not.
    std::unique_ptr<ItemLearning> learning_;
    std::shared_ptr<const ContextTables> lastContext_;
};

// Turns the text matches of a query into ordered palette rows. Everything
// that does not depend on the query (context rules, priors, cold-start
// weights, learning, favorites, dimming) is computed once, when the ranker
// is made, as one entry per index item; each keystroke only combines those
// entries for its matches. A new index, context, model or favorites list
// needs a new ranker.
//
// A value; copies share the per-item tables. `rank` reuses buffers kept in
// the value, so one value ranks on one thread at a time. A RankerCache
// spares a ranker the tables an earlier one made for the same index and
// model.
class Ranker {
public:
    static constexpr double minBoost = -20.0;
    static constexpr double maxBoost = 30.0;
    static constexpr double favoritePoints = 8.0;
    static constexpr double unavailablePoints = -25.0;

    // The empty palette's.
    static constexpr double runAgainWindow = 600.0;  // seconds
    static constexpr std::size_t maxFavoriteRows = 4;
    static constexpr std::size_t maxSuggestions = 4;
    static constexpr double suggestionHysteresis = 0.2;
    static constexpr std::int64_t minObservedExecutions = 2;

    // Every caller passes the standard rules, priors and cold-start table.
    Ranker(std::shared_ptr<const SearchIndex> index, RankingContext context, std::shared_ptr<const LearningModel> model,
           std::vector<ItemRef> favorites, Availability availability, Date now, const ContextRules& rules,
           const StaticPriors& priors, ColdStartTable coldStart);
    // Over the cache's index and model, with its tables.
    Ranker(RankerCache& cache, RankingContext context, std::vector<ItemRef> favorites, Availability availability,
           Date now, const ContextRules& rules, const StaticPriors& priors, ColdStartTable coldStart);

    // At most `limit` rows, best first: what can run before what cannot,
    // exact matches (or what the user picked for this query most of the
    // time) first, then by quantized score, quantized text score and the
    // index's tie-break. An empty query in the `all` scope gives no rows.
    std::vector<RankedResult> rank(std::string_view query, const SearchScope& scope, std::size_t limit) const;
    // The same into `out`, whose rows keep their buffers for the next keystroke.
    void rank(std::string_view query, const SearchScope& scope, std::size_t limit,
              std::vector<RankedResult>& out) const;

    // What comes before the tie-breaks in the order of rows: rows with a
    // lower key can be left out once `limit` rows have a higher one.
    struct Standing {
        bool isAvailable = true;
        bool isExact = false;
        std::int64_t quantizedScore = 0;

        // Whether a row scoring at most `most`, available and exact as
        // given, can stand level with this one or above it. Rounding is
        // monotonic, so the most is at least the score; quantizing is left
        // out with a margin of one step.
        bool canBePassedBy(bool available, bool exact, double most) const {
            if (std::tie(available, exact) != std::tie(isAvailable, isExact))
                return std::tie(available, exact) > std::tie(isAvailable, isExact);
            return !(most * 1000 < static_cast<double>(quantizedScore) - 1);
        }
        friend auto operator<=>(const Standing&, const Standing&) = default;
    };

    // The score parts of an item without query memory; with `asFamily` the
    // best learning total of the item's family.
    ScoreBreakdown breakdown(std::int32_t item, double textScore, bool asFamily = true) const;
    bool isDimmed(std::int32_t item) const { return dimmed_[static_cast<std::size_t>(item)] != 0; }
    // A copy with another availability; nothing else is computed again.
    Ranker with(Availability availability) const;
    SearchScope favoritesScope() const;

    const SearchIndex& index() const { return *index_; }
    const RankingContext& context() const { return context_; }
    const LearningModel& model() const { return *model_; }
    const std::vector<ItemRef>& favorites() const { return tables_->favorites; }
    const Availability& availability() const { return availability_; }
    Date now() const { return now_; }
    const ColdStartTable& coldStart() const { return tables_->coldStart; }

    // Per item, in item order.
    const std::vector<double>& contextScores() const { return tables_->context->contextScores; }
    const std::vector<double>& priorScores() const { return tables_->context->priorScores; }
    const LearningScores& learning() const { return tables_->learning; }
    // Capped learning totals, each family's best given to its representative.
    const std::vector<double>& learningTotals() const { return tables_->learningTotals; }
    const std::vector<double>& memberLearningTotals() const { return tables_->memberLearningTotals; }
    // Cold-start weights; 0 for items no applying row cites.
    const std::vector<double>& curatedWeights() const { return tables_->context->curatedWeights; }
    const std::unordered_set<ItemRef>& favoriteSet() const { return tables_->favoriteSet; }

    // The empty palette: the item run moments ago, favorites, suggestions
    // that fit the context (steady between openings through
    // `previousSuggestions`) and recents; no item twice.
    EmptyPalette emptyPalette(const std::optional<RecentRun>& lastRun, std::span<const ItemRef> previousSuggestions,
                              std::size_t maxRecents) const;
    // The best suggestible items, keeping those of `previous` that still
    // qualify unless a candidate beats the weakest kept one by 20 %.
    std::vector<ItemRef> suggestions(const std::unordered_set<ItemRef>& excluding, std::span<const ItemRef> previous,
                                     std::size_t limit) const;
    // Learning, context and prior points, uncapped.
    double suggestionScore(std::int32_t item) const;
    // Cited by an applying cold-start row, or run at least twice in the
    // context's specific buckets.
    bool isSuggestible(std::int32_t item) const;

private:
    // What the constructor computes; shared by copies.
    struct Tables {
        // The items of each storage key: the few items a query memory or a
        // favorite names are found without a lookup per item.
        std::shared_ptr<const ItemKeys> keys;
        std::shared_ptr<const TitleWords> titleWords;  // none: titles are split per keystroke
        std::shared_ptr<const RankerCache::ContextTables> context;
        std::vector<ItemRef> favorites;
        ColdStartTable coldStart;
        LearningScores learning;
        std::vector<double> learningTotals;
        std::vector<double> memberLearningTotals;
        std::unordered_set<ItemRef> favoriteSet;
        std::vector<std::uint8_t> isFavorite;
        // The clamped sum of the boosts without query memory, as a family
        // row and as a member: what every candidate's bound adds.
        std::vector<double> boosts;
        std::vector<double> memberBoosts;
    };

    // What the query memory gives one item.
    struct Remembered {
        std::int32_t item = 0;
        double score = 0;
        bool elevates = false;
    };

    // One match while `rank` orders them.
    struct Scored {
        std::int32_t item = 0;
        std::int32_t ratedTitle = -1;  // the matcher's, for highlights
        double textScore = 0;
        bool isDimmed = false;
        bool isExact = false;
        std::int64_t quantizedScore = 0;
        std::int64_t quantizedText = 0;
        double score = 0;
        double queryMemory = 0;
    };

    // A candidate before it is rated: the most it can come to.
    struct Bounded {
        bool isAvailable = true;
        bool isExact = false;
        double total = 0;
        std::int32_t candidate = 0;  // in the candidates
        std::int32_t memo = -1;      // in the remembered items, or -1
    };

    // Buffers kept between keystrokes; a copy starts with empty ones.
    struct Scratch {
        PreparedQuery query;
        Matcher matcher;
        std::vector<SearchIndex::Candidate> candidates;
        std::vector<Bounded> bounded;  // the strongest first, then the rest
        std::vector<Standing> standings;  // a heap, the lowest first
        std::vector<Scored> scored;
        std::vector<Remembered> remembered;  // ascending by item
        Tokenizer memoryWords;
        std::string memoryKey;
        std::vector<RankedResult> spareRows;
        std::vector<CommandFamily> spareFamilies;

        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
    };

    Ranker(RankerCache&& cache, RankingContext context, std::vector<ItemRef> favorites, Availability availability,
           Date now, const ContextRules& rules, const StaticPriors& priors, ColdStartTable coldStart);

    static std::vector<std::uint8_t> dimmedItems(const SearchIndex& index, const Availability& availability);
    bool isSuggestible(std::int32_t item, std::span<const std::string> buckets) const;
    bool canRunAgain(const ItemRef& ref) const;

    std::shared_ptr<const SearchIndex> index_;
    RankingContext context_;
    std::shared_ptr<const LearningModel> model_;
    Availability availability_;
    Date now_;
    std::shared_ptr<const Tables> tables_;
    std::vector<std::uint8_t> dimmed_;
    mutable Scratch scratch_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::Availability> {
    std::size_t operator()(const vexmoor::Availability& availability) const;
};

template <>
struct std::hash<vexmoor::ScoreBreakdown> {
    std::size_t operator()(const vexmoor::ScoreBreakdown& breakdown) const noexcept;
};

template <>
struct std::hash<vexmoor::RankedResult> {
    std::size_t operator()(const vexmoor::RankedResult& result) const;
};
