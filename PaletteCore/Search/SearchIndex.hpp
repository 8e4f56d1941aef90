#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Search/CommandFamily.hpp"
#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextMatch.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/UTF16Range.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// One bit per character class: a to z bits 0-25, 0 to 9 bits 26-35, any
// other scalar bit (c mod 27) + 36. A query word needing a bit that a
// vocabulary word lacks cannot be found in it, which one AND tells.
std::uint64_t characterMask(std::span<const char32_t> scalars);
// Whether at most `count` bits are set: the characters of a mask that a
// typo can account for. Without a population count, which this build makes
// a library call.
inline bool hasAtMostBits(std::uint64_t bits, int count) {
    for (int k = 0; k < count && bits != 0; ++k) bits &= bits - 1;
    return bits == 0;
}

class Matcher;
class TitleWords;

// Every item the palette can offer, compiled once into flat columns that
// each keystroke scans: each distinct normalized word is stored and scored
// once, and items, fields, words and compounds are linked by 32-bit offsets.
// Immutable once built; concurrent reads need no lock.
class SearchIndex {
public:
    // Which text of an item a field was made from; one byte.
    enum class FieldKind : std::uint8_t {
        title = 0,
        alias = 1,
        pluginType = 2,  // a sub-category
        vendor = 3,
        menuPath = 4,  // all entries joined by one blank
        category = 5,
        collection = 6,
    };
    static std::optional<FieldKind> fieldKindFromRawValue(std::uint8_t raw);

    using ItemList = std::vector<std::int32_t>;
    // Normalized title or alias text → items, ascending, once per text
    // yielding the key.
    using ExactKeyMap = std::unordered_map<std::string, ItemList, StringHash, std::equal_to<>>;
    // Raw category text → items, ascending.
    using CategoryMap = std::unordered_map<std::string, ItemList, unicode::CanonicalHash, unicode::CanonicalEqual>;

    // The largest count any column may reach, so that every position, id,
    // offset and end offset fits a signed 32-bit value.
    static constexpr std::size_t maxColumnValue = std::numeric_limits<std::int32_t>::max();

    // No items and no synonyms.
    SearchIndex();
    // Items in the order given. Throws SearchIndexError when a count would
    // pass `columnLimit` (never more than maxColumnValue; tests lower it).
    SearchIndex(std::vector<SearchItem> items, Synonyms synonyms, std::size_t columnLimit = maxColumnValue);

    // Merged "Process Plug-in" commands carry the vendor and sub-categories
    // they inherited from their plug-in.
    const std::vector<SearchItem>& items() const { return items_; }
    const std::vector<CommandFamily>& families() const { return families_; }
    const Synonyms& synonyms() const { return synonyms_; }

    // Vocabulary, one entry per id: scalars of all texts in id order.
    const std::vector<char32_t>& vocabChars() const { return vocabChars_; }
    const std::vector<std::int32_t>& vocabStart() const { return vocabStart_; }
    const std::vector<std::int32_t>& vocabLength() const { return vocabLength_; }
    const std::vector<std::uint64_t>& vocabMask() const { return vocabMask_; }
    // The number the word carries; none for words without digits and compounds.
    const std::vector<std::optional<std::int64_t>>& vocabNumber() const { return vocabNumber_; }
    // Raw NormalizedWord::Sign; 0 for compounds.
    const std::vector<std::int8_t>& vocabSign() const { return vocabSign_; }
    const std::vector<bool>& vocabIsStopWord() const { return vocabIsStopWord_; }
    // Ids carrying a number, ascending.
    const std::vector<std::int32_t>& numericVocab() const { return numericVocab_; }
    std::int32_t vocabCount() const { return static_cast<std::int32_t>(vocabStart_.size()); }

    // Fields, one entry per field; every field has at least one word.
    const std::vector<FieldKind>& fieldKind() const { return fieldKind_; }
    const std::vector<std::int32_t>& fieldWordStart() const { return fieldWordStart_; }
    const std::vector<std::int32_t>& fieldWordEnd() const { return fieldWordEnd_; }
    const std::vector<std::int32_t>& fieldCompoundStart() const { return fieldCompoundStart_; }
    const std::vector<std::int32_t>& fieldCompoundEnd() const { return fieldCompoundEnd_; }
    // Vocabulary ids of each field's words, field after field.
    const std::vector<std::int32_t>& fieldWords() const { return fieldWords_; }
    // The characters a field's coverage is measured against: those of its
    // words other than stop words, or of all its words when it has only
    // stop words.
    const std::vector<std::int32_t>& fieldCoverableLength() const { return fieldCoverableLength_; }

    // Compounds: words split from one source word, joined again.
    const std::vector<std::int32_t>& compoundVocab() const { return compoundVocab_; }
    // Word position within its own field, not within fieldWords.
    const std::vector<std::int32_t>& compoundFirst() const { return compoundFirst_; }
    const std::vector<std::int32_t>& compoundCount() const { return compoundCount_; }

    // Per item.
    const std::vector<std::int32_t>& itemFieldStart() const { return itemFieldStart_; }
    const std::vector<std::int32_t>& itemFieldEnd() const { return itemFieldEnd_; }
    // Index in families, or -1.
    const std::vector<std::int32_t>& itemFamily() const { return itemFamily_; }
    const std::vector<bool>& itemIsMergedProcessPlugin() const { return itemIsMergedProcessPlugin_; }
    // Characters (grapheme clusters) of the title as given.
    const std::vector<std::int32_t>& itemTitleLength() const { return itemTitleLength_; }

    const ExactKeyMap& exactKeys() const { return exactKeys_; }
    const std::unordered_map<ItemRef, std::int32_t>& refIndex() const { return refIndex_; }
    const CategoryMap& categoryItems() const { return categoryItems_; }
    // Largest word count of a title or alias field; at least 1.
    std::int32_t maxNameWords() const { return maxNameWords_; }

    // The items holding a vocabulary entry as a word or compound of any
    // field, ascending, each once: what a query word scoring on that entry
    // can reach without visiting the rest.
    std::span<const std::int32_t> itemsWith(std::int32_t vocab) const;
    // The items with a field in which a word starting with `first` is
    // followed by one starting with `second`, ascending, each once: where
    // an acronym starting with those letters can be spelt.
    std::span<const std::int32_t> itemsWithInitials(char32_t first, char32_t second) const;

    std::int32_t count() const { return static_cast<std::int32_t>(items_.size()); }
    // Tells this index's tables from those of any other index alive or
    // gone; a copy, holding the same tables, shares it.
    std::uint64_t identity() const { return identity_.value; }
    // The first item with this reference.
    std::optional<std::int32_t> indexOf(const ItemRef& ref) const;
    // nullptr when absent; valid as long as this index.
    const SearchItem* item(const ItemRef& ref) const;
    // Exactly this category text, case-sensitive and not folded; empty for
    // an unknown one.
    const ItemList& itemsInCategory(std::string_view category) const;
    // The category texts, ascending by code points.
    const std::vector<std::string>& categories() const { return categories_; }
    // The family of an item, or nullptr for an item without one (or an
    // index out of range).
    const CommandFamily* familyOf(std::int32_t item) const;

    // The query compiled against this index's vocabulary. Never fails; a
    // text without words gives a query without tokens.
    PreparedQuery prepare(std::string_view text) const;
    // The same into a query prepared before, reusing its buffers: what runs
    // on every keystroke.
    void prepare(std::string_view text, PreparedQuery& into) const;

    // Every item within the scope that all required query words match, in
    // item order. Unless the query names a number or the scope is `items`,
    // a family shows only through its representative. A query without
    // tokens lists every admitted item with score 0. The query must come
    // from this index; one whose tables have another width matches nothing.
    std::vector<TextMatch> match(const PreparedQuery& query, const SearchScope& scope) const;
    std::vector<TextMatch> match(std::string_view text, const SearchScope& scope) const;
    // How `match` finds the items it rates: only those each query word can
    // reach through `itemsWith` and `itemsWithInitials`, or every item in
    // turn. Both give the same matches; the full walk is the plain form the
    // other is checked against.
    enum class Visit : std::uint8_t { reachable, everyItem };
    // The same into `out`, with a matcher kept between calls for its buffers.
    void match(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher, std::vector<TextMatch>& out,
               Visit visit = Visit::reachable) const;
    // An item `match` rates, with the most its text score can come to and
    // whether it is an exact match (when it matches at all).
    struct Candidate {
        std::int32_t item = 0;
        double textBound = 0;
        bool isExact = false;
    };
    // The items `match` rates, in item order, found as it finds them: for
    // a caller that wants only the best few and can leave out those whose
    // bound falls short. `matcher` is set up for the query on the way.
    void candidates(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher,
                    std::vector<Candidate>& out) const;
    // What `match` gives for one of those candidates, with the matcher
    // `candidates` set up; none when the query's words do not match it.
    std::optional<TextMatch> rate(const PreparedQuery& query, const Candidate& candidate, Matcher& matcher) const;
    // Exact matches first, then higher score, then lower item.
    std::vector<TextMatch> search(std::string_view text, const SearchScope& scope) const;

    // The last word of ranking between two different items, true when `a`
    // goes first: the kind's sort order, then the shorter title, then the
    // title's UTF-8 bytes, then, for equal titles, the storage key's bytes.
    bool precedesOnTie(std::int32_t a, std::int32_t b) const;
    // The same with every item's storage key computed before, in item order.
    bool precedesOnTie(std::int32_t a, std::int32_t b, std::span<const std::string> storageKeys) const;

    // The ranges of the item's title the query matched: sorted, merged,
    // empty when the item's first field is not its title.
    std::vector<UTF16Range> highlights(std::int32_t item, const PreparedQuery& query) const;
    void highlights(std::int32_t item, const PreparedQuery& query, Matcher& matcher,
                    std::vector<UTF16Range>& out) const;
    // The same reading the title's words from `titleWords`, when made from
    // this index, instead of splitting the title again, and, with
    // `ratedTitle` from the matcher that rated the item for this query (0 or
    // more), the title's placements rating found instead of placing again.
    void highlights(std::int32_t item, const PreparedQuery& query, Matcher& matcher, const TitleWords* titleWords,
                    std::int32_t ratedTitle, std::vector<UTF16Range>& out) const;

    // The categories the leading words of a text name, and the text after
    // the words that named them.
    struct CategoryFilter {
        SearchScope::CategorySet categories;
        std::string text;

        friend bool operator==(const CategoryFilter&, const CategoryFilter&) = default;
    };
    // The longest run of leading words that spells a category (blanks and
    // case aside) wins; otherwise the first word is taken as the start of
    // category names, and consumed even when it starts none.
    CategoryFilter categoryFilter(std::string_view text) const;

private:
    class Builder;

    // A new value for every index made; the source of a move takes a new
    // one, as its tables are gone.
    struct Identity {
        std::uint64_t value = next();

        Identity() = default;
        Identity(const Identity&) = default;
        Identity& operator=(const Identity&) = default;
        Identity(Identity&& other) noexcept : value(other.value) { other.value = next(); }
        Identity& operator=(Identity&& other) noexcept {
            value = other.value;
            other.value = next();
            return *this;
        }
        static std::uint64_t next();
    };

    void buildPostings();
    void buildScanColumns();
    bool fitsTables(const PreparedQuery& query) const;
    // Whether the scope admits an item; with `collapse` a family shows
    // through its representative only.
    bool admits(const SearchScope& scope, bool collapse, const Matcher& matcher, std::size_t item) const;
    // Sets up the matcher for the query and scope; false when the query
    // cannot be matched here.
    bool beginMatch(const PreparedQuery& query, const SearchScope& scope, Matcher& matcher) const;

    std::vector<SearchItem> items_;
    std::vector<CommandFamily> families_;
    Synonyms synonyms_;
    std::vector<char32_t> vocabChars_;
    std::vector<std::int32_t> vocabStart_;
    std::vector<std::int32_t> vocabLength_;
    std::vector<std::uint64_t> vocabMask_;
    std::vector<std::optional<std::int64_t>> vocabNumber_;
    std::vector<std::int8_t> vocabSign_;
    std::vector<bool> vocabIsStopWord_;
    std::vector<std::int32_t> numericVocab_;
    std::vector<FieldKind> fieldKind_;
    std::vector<std::int32_t> fieldWordStart_;
    std::vector<std::int32_t> fieldWordEnd_;
    std::vector<std::int32_t> fieldCompoundStart_;
    std::vector<std::int32_t> fieldCompoundEnd_;
    std::vector<std::int32_t> fieldWords_;
    std::vector<std::int32_t> compoundVocab_;
    std::vector<std::int32_t> compoundFirst_;
    std::vector<std::int32_t> compoundCount_;
    std::vector<std::int32_t> itemFieldStart_;
    std::vector<std::int32_t> itemFieldEnd_;
    std::vector<std::int32_t> itemFamily_;
    std::vector<bool> itemIsMergedProcessPlugin_;
    std::vector<std::int32_t> itemTitleLength_;
    // Per item, what hides it from a scope: merged into its plug-in (from
    // `all`), a family member other than the representative (when families
    // collapse).
    static constexpr std::uint8_t hiddenAsMerged = 1, hiddenInFamily = 2;
    std::vector<std::uint8_t> itemHidden_;
    std::vector<std::int32_t> fieldCoverableLength_;
    ExactKeyMap exactKeys_;
    std::unordered_map<ItemRef, std::int32_t> refIndex_;
    CategoryMap categoryItems_;
    std::int32_t maxNameWords_ = 1;
    std::vector<std::string> categories_;  // sorted keys of categoryItems_
    // Per vocabulary entry its items: vocabItems_[vocabItemStart_[v] ..
    // vocabItemStart_[v + 1]).
    std::vector<std::uint32_t> vocabItemStart_;  // at most words plus compounds
    std::vector<std::int32_t> vocabItems_;
    // Per pair of initials (first << 32 | second), ascending, its items:
    // initialItems_[initialItemStart_[k] .. initialItemStart_[k + 1]).
    std::vector<std::uint64_t> initialPairs_;
    std::vector<std::uint32_t> initialItemStart_;
    std::vector<std::int32_t> initialItems_;
    Identity identity_;
};

}  // namespace vexmoor
