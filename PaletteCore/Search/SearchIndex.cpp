/*
 * Builds a read-only search index over a list of items. Process plug-in commands are first filled
 * in from matching plug-ins; then a builder splits each item's fields into normalized words and
 * interns each distinct text into a vocabulary kept as flat columns addressed by start and end
 * offsets. After that, command families, numeric vocabulary ids, sorted categories, postings from
 * vocabulary and from pairs of word initials to items, hidden flags and coverable field lengths
 * are derived in that order from the filled columns. Every column that grows past the limit throws
 * a SearchIndexError.
 */
#include "PaletteCore/Search/SearchIndex.hpp"

#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <algorithm>
#include <atomic>

namespace vexmoor {

using Column = SearchIndexError::Column;

// Scalars 97 to 122 set bits 0 to 25, scalars 48 to 57 set bits 26 to 35, and any other sets bit c
// % 27 + 36, within 36 to 62, so bit 63 is never set. Other scalars 27 apart share a bit. Example:
// {100, 50} sets bits 3 and 28, giving 0x10000008.
std::uint64_t characterMask(std::span<const char32_t> scalars) {
    std::uint64_t mask = 0;
    for (char32_t c : scalars) {
        unsigned bit;
        if (c >= 97 && c <= 122)
            bit = c - 97;
        else if (c >= 48 && c <= 57)
            bit = c - 22;
        else
            bit = c % 27 + 36;
        mask |= std::uint64_t{1} << bit;
    }
    return mask;
}

std::optional<SearchIndex::FieldKind> SearchIndex::fieldKindFromRawValue(std::uint8_t raw) {
    // Raw values up to that of collection convert directly; any larger one gives none.
    if (raw > static_cast<std::uint8_t>(FieldKind::collection)) return std::nullopt;
    return static_cast<FieldKind>(raw);
}

// The working state of one construction: the text → id map of the
// vocabulary and scratch buffers, dropped when the index is built.
class SearchIndex::Builder {
public:
    Builder(SearchIndex& index, std::size_t limit) : index_(index), limit_(limit) {}

    // Called once per item in index order. The field range is half-open, and it may be empty,
    // because a field whose text yields no words records nothing. Field order: title, aliases,
    // sub-categories as plug-in types, vendor, menu path, category, collections.
    void addItem(std::int32_t i) {
        const SearchItem& item = index_.items_[static_cast<std::size_t>(i)];
        index_.itemFieldStart_.push_back(static_cast<std::int32_t>(index_.fieldKind_.size()));
        addField(FieldKind::title, item.title, i);
        for (const std::string& alias : item.aliases) addField(FieldKind::alias, alias, i);
        for (const std::string& type : item.subCategories) addField(FieldKind::pluginType, type, i);
        if (item.vendor) addField(FieldKind::vendor, *item.vendor, i);
        if (!item.menuPath.empty()) {
            std::string path = item.menuPath.front();
            // Menu path elements become one field joined by single blanks: {"Edit", "Copy"} gives
            // "Edit Copy".
            for (std::size_t e = 1; e < item.menuPath.size(); ++e) path.append(" ").append(item.menuPath[e]);
            addField(FieldKind::menuPath, path, i);
        }
        if (item.category) {
            addField(FieldKind::category, *item.category, i);
            // Listed even when the category yields no words.
            index_.categoryItems_[*item.category].push_back(i);
        }
        for (const std::string& collection : item.collections) addField(FieldKind::collection, collection, i);
        index_.itemFieldEnd_.push_back(static_cast<std::int32_t>(index_.fieldKind_.size()));
        // try_emplace keeps the first item registered for a ref; a later item with the same ref is
        // not reachable by ref.
        index_.refIndex_.try_emplace(item.ref, i);
        // The title length counts characters, not bytes, and is used by the tie order.
        index_.itemTitleLength_.push_back(checked(unicode::characterCount(item.title), Column::titleLength));
    }

private:
    void addField(FieldKind kind, std::string_view text, std::int32_t item) {
        const std::vector<NormalizedWord> words = TextNormalizer::words(text);
        // An empty word list returns before any column changes, so no field record exists for it.
        if (words.empty()) return;
        SearchIndex& x = index_;
        // The limits are checked on the counts as they will be after this field.
        checked(x.fieldKind_.size() + 1, Column::fields);
        checked(x.fieldWords_.size() + words.size(), Column::fieldWords);
        x.fieldKind_.push_back(kind);
        x.fieldWordStart_.push_back(static_cast<std::int32_t>(x.fieldWords_.size()));
        x.fieldCompoundStart_.push_back(static_cast<std::int32_t>(x.compoundVocab_.size()));

        for (const NormalizedWord& word : words)
            x.fieldWords_.push_back(vocabularyId(word.text, word.number, static_cast<std::int8_t>(word.sign)));

        // A run of words split from one source word also counts as the whole.
        // Each compound spans at least two words, so their count stays within
        // that of fieldWords.
        std::size_t s = 0;
        // Closes a run at each word that does not join the previous one, or at the end. With words
        // a, b, c, d where b and c join: at e = 3 the run 0..3 yields compound "abc" (first 0,
        // count 3), then at e = 4 the lone d yields none. compoundFirst is relative to the field's
        // own words.
        for (std::size_t e = 1; e <= words.size(); ++e) {
            if (e < words.size() && words[e].joinsPrevious) continue;
            if (e - s >= 2) {
                joined_.clear();
                for (std::size_t w = s; w < e; ++w) joined_.append(words[w].text);
                // Compound texts are concatenated with no blank and interned with no number and
                // sign 0, unless that text was already met.
                x.compoundVocab_.push_back(vocabularyId(joined_, std::nullopt, 0));
                x.compoundFirst_.push_back(static_cast<std::int32_t>(s));
                x.compoundCount_.push_back(static_cast<std::int32_t>(e - s));
            }
            s = e;
        }

        x.fieldWordEnd_.push_back(static_cast<std::int32_t>(x.fieldWords_.size()));
        x.fieldCompoundEnd_.push_back(static_cast<std::int32_t>(x.compoundVocab_.size()));

        // Titles and aliases also register their words joined by one blank as an exact-match key
        // listing this item, and raise the longest name length in words.
        if (kind == FieldKind::title || kind == FieldKind::alias) {
            x.maxNameWords_ = std::max(x.maxNameWords_, static_cast<std::int32_t>(words.size()));
            joined_ = words.front().text;
            for (std::size_t w = 1; w < words.size(); ++w) joined_.append(" ").append(words[w].text);
            auto it = x.exactKeys_.find(std::string_view(joined_));
            if (it == x.exactKeys_.end()) it = x.exactKeys_.emplace(joined_, ItemList{}).first;
            it->second.push_back(item);
        }
    }

    // The id of a text, added with this number and sign when new: a text
    // keeps what it had when first met.
    std::int32_t vocabularyId(const std::string& text, const std::optional<std::int64_t>& number, std::int8_t sign) {
        // An existing text returns its id unchanged; the number and sign passed now are ignored.
        if (auto it = ids_.find(std::string_view(text)); it != ids_.end()) return it->second;
        SearchIndex& x = index_;
        // The new id is the current vocabulary size, checked so that size plus one stays within
        // the limit.
        const std::int32_t id = checked(x.vocabStart_.size() + 1, Column::vocabulary) - 1;
        scalars_.clear();
        // The UTF-8 text is decoded to scalars, which feed the character columns and the mask.
        for (std::size_t pos = 0; pos < text.size();) scalars_.push_back(unicode::decodeScalar(text, pos));
        checked(x.vocabChars_.size() + scalars_.size(), Column::vocabChars);
        ids_.emplace(text, id);
        x.vocabStart_.push_back(static_cast<std::int32_t>(x.vocabChars_.size()));
        x.vocabLength_.push_back(static_cast<std::int32_t>(scalars_.size()));
        x.vocabChars_.insert(x.vocabChars_.end(), scalars_.begin(), scalars_.end());
        x.vocabMask_.push_back(characterMask(scalars_));
        x.vocabNumber_.push_back(number);
        x.vocabSign_.push_back(sign);
        x.vocabIsStopWord_.push_back(TextNormalizer::stopWords().contains(std::string_view(text)));
        return id;
    }

    std::int32_t checked(std::size_t count, Column column) const {
        // Any count over the limit throws, naming the column, the count and the limit.
        if (count > limit_) throw SearchIndexError(column, count, limit_);
        return static_cast<std::int32_t>(count);
    }

    SearchIndex& index_;
    std::size_t limit_;
    std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>> ids_;
    std::vector<char32_t> scalars_;
    std::string joined_;
};

namespace {

// Gives each "Process Plug-in" command whose plug-in is also an item what
// it lacks of that plug-in, and marks it so the `all` scope shows the
// plug-in only once.
std::vector<bool> mergeProcessPlugins(std::vector<SearchItem>& items) {
    // insert_or_assign lets the last plug-in with a given upper-cased UID win.
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> pluginOfUID;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (const auto* plugin = items[i].ref.as<ItemRef::PluginRef>())
            pluginOfUID.insert_or_assign(unicode::uppercased(plugin->uid), i);

    std::vector<bool> merged(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<std::string> uid = items[i].processPluginUID();
        if (!uid) continue;
        auto found = pluginOfUID.find(std::string_view(*uid));
        if (found == pluginOfUID.end()) continue;
        merged[i] = true;
        const SearchItem& plugin = items[found->second];
        SearchItem& command = items[i];
        // Only a missing vendor and empty sub-categories are copied; values the command already
        // has are kept.
        if (!command.vendor) command.vendor = plugin.vendor;
        if (command.subCategories.empty()) command.subCategories = plugin.subCategories;
    }
    return merged;
}

}  // namespace

std::uint64_t SearchIndex::Identity::next() {
    static std::atomic<std::uint64_t> last{0};
    // The counter starts at 0 and returns the value after the increment, so the first identity is
    // 1 and 0 is not issued. Relaxed order still gives each call a distinct value.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

SearchIndex::SearchIndex() : SearchIndex({}, Synonyms()) {}

SearchIndex::SearchIndex(std::vector<SearchItem> items, Synonyms synonyms, std::size_t columnLimit)
    : items_(std::move(items)), synonyms_(std::move(synonyms)) {
    // The effective limit is the smaller of the caller's limit and maxColumnValue. The item count
    // is checked first.
    const std::size_t limit = std::min(columnLimit, maxColumnValue);
    if (items_.size() > limit) throw SearchIndexError(Column::items, items_.size(), limit);

    // Runs before the builder, so vendors and types copied from plug-ins get indexed as fields.
    itemIsMergedProcessPlugin_ = mergeProcessPlugins(items_);

    const std::size_t n = items_.size();
    itemFieldStart_.reserve(n);
    itemFieldEnd_.reserve(n);
    itemTitleLength_.reserve(n);
    refIndex_.reserve(n);
    exactKeys_.reserve(n);
    Builder builder(*this, limit);
    for (std::size_t i = 0; i < n; ++i) builder.addItem(static_cast<std::int32_t>(i));

    families_ = CommandFamily::detect(items_);
    // -1 marks an item in no family; an item listed by two families keeps the later one.
    itemFamily_.assign(n, -1);
    for (std::size_t f = 0; f < families_.size(); ++f)
        for (std::int32_t member : families_[f].members)
            itemFamily_[static_cast<std::size_t>(member)] = static_cast<std::int32_t>(f);

    // Ids whose text was first met with a number, in ascending id order.
    for (std::size_t id = 0; id < vocabNumber_.size(); ++id)
        if (vocabNumber_[id]) numericVocab_.push_back(static_cast<std::int32_t>(id));

    categories_.reserve(categoryItems_.size());
    for (const auto& [name, list] : categoryItems_) categories_.push_back(name);
    // Sorted with unicode::less, independent of the map's iteration order.
    std::sort(categories_.begin(), categories_.end(), unicode::less);

    buildPostings();
    buildScanColumns();
}

void SearchIndex::buildScanColumns() {
    // Two flag bits per item: merged process plug-in commands, and family members that are not the
    // family's representative.
    itemHidden_.assign(items_.size(), 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (itemIsMergedProcessPlugin_[i]) itemHidden_[i] |= hiddenAsMerged;
        if (itemFamily_[i] >= 0 &&
            families_[static_cast<std::size_t>(itemFamily_[i])].representative() != static_cast<std::int32_t>(i))
            itemHidden_[i] |= hiddenInFamily;
    }
    fieldCoverableLength_.resize(fieldKind_.size());
    // The coverable length sums vocabulary lengths over non-stop words. Example: words of length 3
    // and 5 where the first is a stop word give 5. A field of stop words only falls back to the
    // full sum. Compounds are not counted.
    for (std::size_t f = 0; f < fieldKind_.size(); ++f) {
        std::int32_t all = 0, length = 0;
        for (std::int32_t w = fieldWordStart_[f]; w < fieldWordEnd_[f]; ++w) {
            const auto entry = static_cast<std::size_t>(fieldWords_[static_cast<std::size_t>(w)]);
            all += vocabLength_[entry];
            if (!vocabIsStopWord_[entry]) length += vocabLength_[entry];
        }
        fieldCoverableLength_[f] = length > 0 ? length : all;
    }
}

// A two-pass counting layout: the first pass counts items per entry at v + 1, and a prefix sum
// turns the counts into start offsets. The second pass uses counts[v] as a write cursor. Example:
// entry 0 in items 0 and 2, entry 1 in item 1 gives counts [0, 2, 1], then starts [0, 2, 3].
void SearchIndex::buildPostings() {
    const auto n = static_cast<std::int32_t>(items_.size());
    const auto vocabCount = static_cast<std::size_t>(this->vocabCount());

    // Counted first, then filled; an entry met again in the same item is
    // listed once.
    std::vector<std::int32_t> lastItem(vocabCount, -1);
    std::vector<std::uint32_t> counts(vocabCount + 1, 0);
    const auto forEachEntry = [&](auto&& visit) {
        // Reset on each pass, since both passes rely on it to skip repeats.
        std::fill(lastItem.begin(), lastItem.end(), -1);
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t f = itemFieldStart_[static_cast<std::size_t>(i)];
                 f < itemFieldEnd_[static_cast<std::size_t>(i)]; ++f) {
                const auto field = static_cast<std::size_t>(f);
                const auto note = [&](std::int32_t vocab) {
                    const auto v = static_cast<std::size_t>(vocab);
                    // All fields of one item are visited before the next, so comparing with the
                    // last item seen is enough to list an entry once per item.
                    if (lastItem[v] == i) return;
                    lastItem[v] = i;
                    visit(v, i);
                };
                for (std::int32_t w = fieldWordStart_[field]; w < fieldWordEnd_[field]; ++w)
                    note(fieldWords_[static_cast<std::size_t>(w)]);
                // Compounds are posted too, so an item is found by a joined word as well as by its
                // parts.
                for (std::int32_t c = fieldCompoundStart_[field]; c < fieldCompoundEnd_[field]; ++c)
                    note(compoundVocab_[static_cast<std::size_t>(c)]);
            }
    };
    forEachEntry([&](std::size_t v, std::int32_t) { ++counts[v + 1]; });
    for (std::size_t v = 0; v < vocabCount; ++v) counts[v + 1] += counts[v];
    // The starts are copied before the second pass advances counts as cursors; lists stay in
    // ascending item order.
    vocabItemStart_ = counts;
    vocabItems_.resize(counts.back());
    forEachEntry([&](std::size_t v, std::int32_t i) { vocabItems_[counts[v]++] = i; });

    // Pairs of initials of neighbouring words, each (pair, item) once.
    std::vector<std::pair<std::uint64_t, std::int32_t>> pairs;
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t f = itemFieldStart_[static_cast<std::size_t>(i)];
             f < itemFieldEnd_[static_cast<std::size_t>(i)]; ++f) {
            const auto field = static_cast<std::size_t>(f);
            // Only neighbours within the same field form a pair; a one-word field adds none. The
            // key packs the first word's initial in the high 32 bits and the second's in the low
            // 32 bits.
            for (std::int32_t w = fieldWordStart_[field] + 1; w < fieldWordEnd_[field]; ++w) {
                const auto initial = [&](std::int32_t at) -> std::uint64_t {
                    return vocabChars_[static_cast<std::size_t>(
                        vocabStart_[static_cast<std::size_t>(fieldWords_[static_cast<std::size_t>(at)])])];
                };
                pairs.emplace_back(initial(w - 1) << 32 | initial(w), i);
            }
        }
    std::sort(pairs.begin(), pairs.end());
    // Sorting by pair, then item, leaves initialPairs_ ascending for the binary search in
    // itemsWithInitials and each item list ascending.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    initialItems_.reserve(pairs.size());
    for (const auto& [pair, item] : pairs) {
        if (initialPairs_.empty() || initialPairs_.back() != pair) {
            initialPairs_.push_back(pair);
            initialItemStart_.push_back(static_cast<std::uint32_t>(initialItems_.size()));
        }
        initialItems_.push_back(item);
    }
    // A final end offset, so group k spans offsets k to k + 1.
    initialItemStart_.push_back(static_cast<std::uint32_t>(initialItems_.size()));
}

std::span<const std::int32_t> SearchIndex::itemsWith(std::int32_t vocab) const {
    // A vocabulary id out of range yields an empty span.
    if (vocab < 0 || vocab >= vocabCount()) return {};
    const auto v = static_cast<std::size_t>(vocab);
    return std::span<const std::int32_t>(vocabItems_)
        .subspan(vocabItemStart_[v], vocabItemStart_[v + 1] - vocabItemStart_[v]);
}

std::span<const std::int32_t> SearchIndex::itemsWithInitials(char32_t first, char32_t second) const {
    // Packs the pair the way buildPostings does, then binary-searches the sorted keys.
    const std::uint64_t pair = std::uint64_t{first} << 32 | second;
    const auto found = std::lower_bound(initialPairs_.begin(), initialPairs_.end(), pair);
    if (found == initialPairs_.end() || *found != pair) return {};
    const auto k = static_cast<std::size_t>(found - initialPairs_.begin());
    return std::span<const std::int32_t>(initialItems_)
        .subspan(initialItemStart_[k], initialItemStart_[k + 1] - initialItemStart_[k]);
}

std::optional<std::int32_t> SearchIndex::indexOf(const ItemRef& ref) const {
    auto it = refIndex_.find(ref);
    if (it == refIndex_.end()) return std::nullopt;
    return it->second;
}

const SearchItem* SearchIndex::item(const ItemRef& ref) const {
    auto it = refIndex_.find(ref);
    return it == refIndex_.end() ? nullptr : &items_[static_cast<std::size_t>(it->second)];
}

const SearchIndex::ItemList& SearchIndex::itemsInCategory(std::string_view category) const {
    // An unknown category yields a shared empty list; a category whose text yields no words still
    // has its items.
    static const ItemList none;
    auto it = categoryItems_.find(category);
    return it == categoryItems_.end() ? none : it->second;
}

const CommandFamily* SearchIndex::familyOf(std::int32_t item) const {
    // Out-of-range items and items in no family give null.
    if (item < 0 || static_cast<std::size_t>(item) >= itemFamily_.size()) return nullptr;
    const std::int32_t family = itemFamily_[static_cast<std::size_t>(item)];
    return family < 0 ? nullptr : &families_[static_cast<std::size_t>(family)];
}

namespace {

// Kind order, title length, title bytes; 0 when the titles are equal strings.
int tieOrder(const SearchItem& x, const SearchItem& y, std::int32_t lengthX, std::int32_t lengthY) {
    const int orderX = x.kind.sortOrder(), orderY = y.kind.sortOrder();
    if (orderX != orderY) return orderX < orderY ? -1 : 1;
    if (lengthX != lengthY) return lengthX < lengthY ? -1 : 1;
    // Canonically equivalent titles are equal strings, though their bytes differ.
    if (x.title == y.title || unicode::equal(x.title, y.title)) return 0;
    return x.title < y.title ? -1 : 1;
}

}  // namespace

bool SearchIndex::precedesOnTie(std::int32_t a, std::int32_t b) const {
    const SearchItem& x = items_[static_cast<std::size_t>(a)];
    const SearchItem& y = items_[static_cast<std::size_t>(b)];
    const int order =
        tieOrder(x, y, itemTitleLength_[static_cast<std::size_t>(a)], itemTitleLength_[static_cast<std::size_t>(b)]);
    // When kind, length and title all tie, the ref storage keys decide.
    return order != 0 ? order < 0 : x.ref.storageKey() < y.ref.storageKey();
}

bool SearchIndex::precedesOnTie(std::int32_t a, std::int32_t b, std::span<const std::string> storageKeys) const {
    const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
    const int order = tieOrder(items_[i], items_[j], itemTitleLength_[i], itemTitleLength_[j]);
    // Same order, but storage keys come from a caller list indexed by item, which must cover both
    // a and b.
    return order != 0 ? order < 0 : storageKeys[i] < storageKeys[j];
}

}  // namespace vexmoor
