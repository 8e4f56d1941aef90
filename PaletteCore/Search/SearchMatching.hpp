#pragma once

#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vexmoor {

// Rates items of one index against one prepared query by reading table
// cells only. Holds both by reference: they must outlive it, or be replaced
// through `reset`. Its scratch buffers are kept for the next query.
class Matcher {
public:
    // How a token was placed at a word position of a field.
    class Alternative {
    public:
        enum class Kind : std::uint8_t { compound, phrase, single, acronym };

        static Alternative compound(std::int32_t index) { return {Kind::compound, index}; }
        static Alternative phrase(std::int32_t index) { return {Kind::phrase, index}; }
        static Alternative single() { return {Kind::single, 0}; }
        static Alternative acronym() { return {Kind::acronym, 0}; }

        Kind kind() const { return kind_; }
        // Of a compound: index into the index's compound columns; of a
        // phrase: index into the token's phrases.
        std::int32_t index() const { return index_; }

        friend bool operator==(const Alternative&, const Alternative&) = default;

    private:
        Alternative(Kind kind, std::int32_t index) : kind_(kind), index_(index) {}
        Kind kind_ = Kind::single;
        std::int32_t index_ = 0;
    };

    // Where `structure` last placed a token; position -1 when it was not.
    struct Choice {
        std::int32_t position = -1;
        std::int32_t span = 0;
        Alternative alternative = Alternative::single();

        bool isPlaced() const { return position >= 0; }
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // How well a token fits at one word position of a field.
    struct Candidate {
        std::int32_t span = 0;
        Alternative alternative = Alternative::single();
        bool isPrefixLike = false;
        float score = 0;

        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    // Matched character offsets per word position of a title, as
    // (position, offset) pairs; positions past `wordCount` are dropped.
    struct Marks {
        std::vector<std::pair<std::int32_t, std::int32_t>> entries;
        std::int32_t wordCount = 0;

        void add(std::int32_t position, std::int32_t offset) {
            if (position >= 0 && position < wordCount) entries.emplace_back(position, offset);
        }
    };

    // title and alias 1.0, plug-in type 0.7, vendor, menu path and
    // collection 0.6, category 0.5.
    static float fieldWeight(SearchIndex::FieldKind kind);
    // An item's text score: 0.7 of its words' mean score, with the
    // structure of its best title or alias; 1 at most.
    static double textScore(float wordMean, double structure) {
        return std::min(static_cast<double>(wordMean) * 0.7 + structure, 1.0);
    }
    // The structure of a title or alias field, 0...0.3: 0.1 for the share
    // of its characters the words cover (0...1), 0.1 when they come in
    // order, 0.1 when the first word starts the field.
    static double structureScore(double coverage, bool inOrder, bool firstWordLeads) {
        return coverage * 0.1 + (inOrder ? 0.1 : 0.0) + (firstWordLeads ? 0.1 : 0.0);
    }

    // Empty; `reset` before use.
    Matcher() = default;
    Matcher(const SearchIndex& index, const PreparedQuery& query);
    void reset(const SearchIndex& index, const PreparedQuery& query);
    // Held by reference: a temporary would be gone before the first use.
    Matcher(const SearchIndex&, PreparedQuery&&) = delete;
    Matcher(SearchIndex&&, const PreparedQuery&) = delete;
    void reset(const SearchIndex&, PreparedQuery&&) = delete;
    void reset(SearchIndex&&, const PreparedQuery&) = delete;

    // Every token is ignorable (or there are none): then they count.
    bool countsIgnorableWords() const { return countsIgnorableWords_; }
    // Where the title's placements of the item rated last were kept (from
    // rating of the current query on), or -1 when it was not structured or
    // its first field is no title: highlighting that item with them places
    // nothing again.
    std::int32_t ratedTitle() const { return ratedTitle_; }
    // Per word of the field `structure` scored last.
    std::span<const std::uint8_t> covered() const { return covered_; }
    // Per token, where `structure` placed it last.
    std::span<const Choice> choices() const { return choices_; }

    // The best weighted score of a token over an item's fields: 1 at most
    // in a title or alias, 0.7 in a plug-in type, 0.6 in a vendor, menu
    // path or collection, 0.5 in a category.
    float bestScore(std::size_t token, std::int32_t item) const;
    // The token at a word position of a field (relative to its first word).
    Candidate candidate(std::size_t token, std::int32_t field, std::int32_t at) const;
    // Coverage, in-order and first-word bonus of a field, 0...0.3; places
    // every token and fills `covered` on the way.
    double structure(std::int32_t field);
    void cover(const Choice& choice, std::size_t token, std::int32_t field);
    void markCharacters(const Choice& choice, std::size_t token, std::int32_t field, Marks& marks) const;
    // Sets the bit of every item for which `bestScore` of the token can be
    // above 0 (and of a few more): one bit per item, 64 to a word. With
    // `bounds`, raises each such item's entry to at least its `bestScore`.
    void markReachable(std::size_t token, std::span<std::uint64_t> items, std::span<float> bounds = {}) const;

private:
    friend class SearchIndex;

    // Calls `emit(offset)` for each scalar of the vocabulary entry the
    // cell's unit matched.
    template <class Emit>
    void forEachMatchedOffset(std::int32_t row, std::int32_t vocab, Emit&& emit) const;
    // The entry of the word at a position of a field.
    std::int32_t wordEntry(std::int32_t field, std::int32_t position) const;
    std::int32_t wordCount(std::int32_t field) const;

    const SearchIndex* index_ = nullptr;
    const PreparedQuery* query_ = nullptr;
    bool countsIgnorableWords_ = true;
    std::vector<std::uint8_t> covered_;
    std::vector<Choice> choices_;
    // Scratch of SearchIndex's match and highlights.
    std::vector<std::uint8_t> admitted_;
    std::vector<std::uint64_t> reachable_;
    std::vector<std::uint64_t> tokenReachable_;
    // Per token walked, per item: the most `bestScore` can be.
    std::vector<float> tokenBounds_;
    std::vector<std::int32_t> walkedTokens_;  // per token, its row in tokenBounds_, or -1
    std::vector<SearchIndex::Candidate> candidates_;
    Tokenizer title_;
    Marks marks_;
    // The title placements of the items rated since the query's match
    // began, one choice per token each.
    std::vector<Choice> ratedTitles_;
    std::int32_t ratedTitle_ = -1;
};

}  // namespace vexmoor
