#include "PaletteCore/CLI/SearchSnapshot.hpp"

#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Search/PreparedQuery.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Support/Checksum.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace vexmoor {

namespace fs = std::filesystem;

// The file: a header (magic, format, total size, checksum of everything
// after the header), then sections in a fixed order. A column is its count
// and its values, padded to 8 bytes; items and commands are records in a
// blob, found through a column of offsets. Values are in the machine's own
// byte order: the file never leaves the machine that made it.
namespace {

constexpr char snapshotMagic[8] = {'V', 'X', 'S', 'E', 'A', 'R', 'C', 'H'};
// Raised whenever what is stored, or what a stored value means, changes.
constexpr std::uint32_t snapshotFormat = 1;
constexpr std::size_t snapshotHeaderSize = 32;

// Per-item flags.
constexpr std::uint8_t fxPluginFlag = 1, instrumentFlag = 2, chainFlag = 4, macroFlag = 8, mergedFlag = 16,
                       dimmedFlag = 32;
// The score parts per item, in this order.
constexpr std::size_t partCount = 6;
enum Part : std::size_t {
    partContext,
    partPrior,
    partFamilyLearning,
    partMemberLearning,
    partFavorite,
    partAvailability
};

// Anything in the file that does not hold together.
struct MalformedSnapshot {};

template <class T>
concept PlainValue = std::is_trivially_copyable_v<T>;

class SectionWriter {
public:
    template <PlainValue T>
    void value(T v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <PlainValue T>
    void column(const std::vector<T>& values) {
        value<std::uint64_t>(values.size());
        out_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        pad();
    }
    void text(std::string_view text) {
        value<std::uint64_t>(text.size());
        out_.append(text);
        pad();
    }
    std::string& out() { return out_; }

private:
    void pad() { out_.resize((out_.size() + 7) / 8 * 8, '\0'); }
    std::string out_;
};

// Records of variable length, read back with a RecordReader.
class RecordWriter {
public:
    template <PlainValue T>
    void value(T v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(std::string_view text) {
        value<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
        out_.append(text);
    }
    void texts(const std::vector<std::string>& list) {
        value<std::uint32_t>(static_cast<std::uint32_t>(list.size()));
        for (const std::string& text : list) this->text(text);
    }
    void optionalText(const std::optional<std::string>& text) {
        value<std::uint8_t>(text ? 1 : 0);
        if (text) this->text(*text);
    }
    const std::string& out() const { return out_; }
    std::size_t size() const { return out_.size(); }

private:
    std::string out_;
};

template <PlainValue T>
T loadValue(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Values of a column inside the file; every read is checked.
template <PlainValue T>
class StoredColumn {
public:
    StoredColumn() = default;
    StoredColumn(const char* data, std::size_t count) : data_(data), count_(count) {}
    std::size_t size() const { return count_; }
    std::vector<T> all() const {
        std::vector<T> values(count_);
        if (count_ > 0) std::memcpy(values.data(), data_, count_ * sizeof(T));
        return values;
    }
    T operator[](std::size_t i) const {
        if (i >= count_) throw MalformedSnapshot{};
        return loadValue<T>(data_ + i * sizeof(T));
    }

private:
    const char* data_ = nullptr;
    std::size_t count_ = 0;
};

class SectionReader {
public:
    explicit SectionReader(std::string_view bytes, std::size_t from) : bytes_(bytes), pos_(from) {}
    template <PlainValue T>
    T value() {
        need(sizeof(T));
        const T v = loadValue<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    template <PlainValue T>
    StoredColumn<T> column() {
        const auto count = value<std::uint64_t>();
        if (count > bytes_.size() / sizeof(T)) throw MalformedSnapshot{};
        need(count * sizeof(T));
        StoredColumn<T> column(bytes_.data() + pos_, count);
        pos_ += count * sizeof(T);
        pad();
        return column;
    }
    std::string_view text() {
        const auto length = value<std::uint64_t>();
        need(length);
        const std::string_view text = bytes_.substr(pos_, length);
        pos_ += length;
        pad();
        return text;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    void need(std::uint64_t count) const {
        if (count > bytes_.size() - pos_) throw MalformedSnapshot{};
    }
    void pad() { pos_ = std::min<std::size_t>((pos_ + 7) / 8 * 8, bytes_.size()); }
    std::string_view bytes_;
    std::size_t pos_;
};

class RecordReader {
public:
    RecordReader(std::string_view bytes) : bytes_(bytes) {}
    template <PlainValue T>
    T value() {
        if (sizeof(T) > bytes_.size() - pos_) throw MalformedSnapshot{};
        const T v = loadValue<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    std::string text() {
        const auto length = value<std::uint32_t>();
        if (length > bytes_.size() - pos_) throw MalformedSnapshot{};
        std::string text(bytes_.substr(pos_, length));
        pos_ += length;
        return text;
    }
    std::vector<std::string> texts() {
        const auto count = value<std::uint32_t>();
        if (count > bytes_.size() - pos_) throw MalformedSnapshot{};
        std::vector<std::string> list;
        list.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) list.push_back(text());
        return list;
    }
    std::optional<std::string> optionalText() {
        if (value<std::uint8_t>() == 0) return std::nullopt;
        return text();
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A raw value of an enumeration with `count` cases.
template <class E>
E enumCase(std::uint8_t raw, std::size_t count) {
    if (raw >= count) throw MalformedSnapshot{};
    return static_cast<E>(raw);
}

template <class E>
constexpr std::size_t caseCount() {
    return std::size(EnumTraits<E>::cases);
}

void putRef(RecordWriter& r, const ItemRef& ref) {
    r.value<std::uint8_t>(static_cast<std::uint8_t>(ref.kind()));
    std::visit(Overloaded{
                   [&](const ItemRef::CommandRef& c) {
                       r.text(c.key.category);
                       r.text(c.key.name);
                   },
                   [&](const ItemRef::PluginRef& p) { r.text(p.uid); },
                   [&](const ItemRef::ChainRef& c) { r.value(c.id.bytes); },
                   [&](const ItemRef::MacroRef& m) { r.value(m.id.bytes); },
                   [&](const ItemRef::SlotRef& s) {
                       r.value<std::uint8_t>(static_cast<std::uint8_t>(s.action));
                       r.value<std::int64_t>(s.index);
                   },
                   [&](const ItemRef::AppRef& a) { r.value<std::uint8_t>(static_cast<std::uint8_t>(a.action)); },
               },
               ref.value());
}

ItemRef takeRef(RecordReader& b) {
    using Kind = ItemRef::Kind;
    switch (enumCase<Kind>(b.value<std::uint8_t>(), 6)) {
        case Kind::command: {
            std::string category = b.text();
            return ItemRef::command(std::move(category), b.text());
        }
        case Kind::plugin:
            return ItemRef::plugin(b.text());
        case Kind::chain:
            return ItemRef::chain(UUID{b.value<std::array<std::uint8_t, 16>>()});
        case Kind::macro:
            return ItemRef::macro(UUID{b.value<std::array<std::uint8_t, 16>>()});
        case Kind::slot: {
            const auto action = enumCase<SlotAction>(b.value<std::uint8_t>(), caseCount<SlotAction>());
            return ItemRef::slot(action, b.value<std::int64_t>());
        }
        case Kind::app:
            return ItemRef::app(enumCase<AppAction>(b.value<std::uint8_t>(), caseCount<AppAction>()));
    }
    throw MalformedSnapshot{};
}

void putKind(RecordWriter& r, const SearchItem::Kind& kind) {
    r.value<std::uint8_t>(static_cast<std::uint8_t>(kind.tag()));
    std::visit(
        Overloaded{
            [&](const SearchItem::Kind::CommandCase& c) { r.value<std::uint8_t>(static_cast<std::uint8_t>(c.kind)); },
            [&](const SearchItem::Kind::PluginCase& p) { r.value<std::uint8_t>(p.isInstrument ? 1 : 0); },
            [&](const SearchItem::Kind::UserMacroCase&) {},
            [&](const SearchItem::Kind::ChainCase&) {},
            [&](const SearchItem::Kind::AppCase& a) { r.value<std::uint8_t>(static_cast<std::uint8_t>(a.action)); },
        },
        kind.value());
}

SearchItem::Kind takeKind(RecordReader& b) {
    using Case = SearchItem::Kind::Case;
    switch (enumCase<Case>(b.value<std::uint8_t>(), 5)) {
        case Case::command:
            return SearchItem::Kind::command(enumCase<CommandKind>(b.value<std::uint8_t>(), caseCount<CommandKind>()));
        case Case::plugin:
            return SearchItem::Kind::plugin(b.value<std::uint8_t>() != 0);
        case Case::userMacro:
            return SearchItem::Kind::userMacro();
        case Case::chain:
            return SearchItem::Kind::chain();
        case Case::app:
            return SearchItem::Kind::app(enumCase<AppAction>(b.value<std::uint8_t>(), caseCount<AppAction>()));
    }
    throw MalformedSnapshot{};
}

void putItem(RecordWriter& r, const SearchItem& item) {
    putRef(r, item.ref);
    putKind(r, item.kind);
    r.text(item.title);
    r.optionalText(item.category);
    r.texts(item.aliases);
    r.optionalText(item.vendor);
    r.texts(item.subCategories);
    r.texts(item.collections);
    r.texts(item.menuPath);
}

SearchItem takeItem(RecordReader& b) {
    SearchItem item;
    item.ref = takeRef(b);
    item.kind = takeKind(b);
    item.title = b.text();
    item.category = b.optionalText();
    item.aliases = b.texts();
    item.vendor = b.optionalText();
    item.subCategories = b.texts();
    item.collections = b.texts();
    item.menuPath = b.texts();
    return item;
}

void putCommand(RecordWriter& r, const Command& command) {
    r.value<std::int64_t>(command.id);
    r.text(command.key.category);
    r.text(command.key.name);
    r.text(command.title);
    r.texts(command.keys);
    r.value<std::uint8_t>(static_cast<std::uint8_t>(command.kind));
}

Command takeCommand(RecordReader& b) {
    Command command;
    command.id = b.value<std::int64_t>();
    command.key.category = b.text();
    command.key.name = b.text();
    command.title = b.text();
    command.keys = b.texts();
    command.kind = enumCase<CommandKind>(b.value<std::uint8_t>(), caseCount<CommandKind>());
    return command;
}

void putSource(SectionWriter& w, const SearchSnapshot::Source& source) {
    w.text(source.name);
    w.value<std::uint64_t>(source.exists ? 1 : 0);
    w.value<std::uint64_t>(source.size);
    w.value<std::uint64_t>(source.checksum);
}

SearchSnapshot::Source takeSource(SectionReader& c) {
    SearchSnapshot::Source source{.name = std::string(c.text())};
    source.exists = c.value<std::uint64_t>() != 0;
    source.size = c.value<std::uint64_t>();
    source.checksum = c.value<std::uint64_t>();
    return source;
}

// Items that must be indexed together or not at all, for the index to come
// out alike: the commands one family could claim (those that differ at one
// number or "x" word only, within a category), and each "Process Plug-in"
// command with the plug-ins of its uid. Every item's group, -1 alone.
std::vector<std::int32_t> groupsOf(const std::vector<SearchItem>& items, std::int32_t& groupCount) {
    const std::size_t n = items.size();
    std::vector<std::int32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](std::int32_t i) {
        while (parent[static_cast<std::size_t>(i)] != i) {
            const std::int32_t up = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
            parent[static_cast<std::size_t>(i)] = up;
            i = up;
        }
        return i;
    };
    const auto join = [&](std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };

    std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>> firstWithKey;
    std::unordered_map<std::string, std::vector<std::int32_t>, StringHash, std::equal_to<>> pluginsOfUID;
    for (std::size_t i = 0; i < n; ++i)
        if (const auto* plugin = items[i].ref.as<ItemRef::PluginRef>())
            pluginsOfUID[unicode::uppercased(plugin->uid)].push_back(static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < n; ++i) {
        const auto item = static_cast<std::int32_t>(i);
        if (const auto uid = items[i].processPluginUID())
            if (const auto found = pluginsOfUID.find(std::string_view(*uid)); found != pluginsOfUID.end())
                for (std::int32_t plugin : found->second) join(item, plugin);
        const auto* command = items[i].kind.as<SearchItem::Kind::CommandCase>();
        const CommandKey* key = items[i].ref.commandKey();
        if (!command || command->kind == CommandKind::processPlugin || !key) continue;
        const std::vector<NormalizedWord> words = TextNormalizer::words(key->name);
        const std::string category = unicode::nfc(key->category);
        for (std::size_t p = 0; p < words.size(); ++p) {
            if (!words[p].number && words[p].text != "x") continue;
            std::string text = category + '\x01';
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (w > 0) text.push_back(' ');
                text.append(w == p ? std::string_view("#") : std::string_view(words[w].text));
            }
            const auto [it, added] = firstWithKey.try_emplace(std::move(text), item);
            if (!added) join(item, it->second);
        }
    }

    std::vector<std::int32_t> size(n, 0);
    for (std::size_t i = 0; i < n; ++i) ++size[static_cast<std::size_t>(find(static_cast<std::int32_t>(i)))];
    std::vector<std::int32_t> groupOfRoot(n, -1);
    std::vector<std::int32_t> group(n, -1);
    groupCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto root = static_cast<std::size_t>(find(static_cast<std::int32_t>(i)));
        if (size[root] < 2) continue;
        if (groupOfRoot[root] < 0) groupOfRoot[root] = groupCount++;
        group[i] = groupOfRoot[root];
    }
    return group;
}

// Lists one after the other: where each starts (one more start than lists)
// and their values.
struct ListColumns {
    std::vector<std::uint32_t> start{0};
    std::vector<std::int32_t> values;

    void add(std::span<const std::int32_t> list) {
        values.insert(values.end(), list.begin(), list.end());
        start.push_back(static_cast<std::uint32_t>(values.size()));
    }
};

void putLists(SectionWriter& w, const ListColumns& lists) {
    w.column(lists.start);
    w.column(lists.values);
}

void putTexts(SectionWriter& w, const std::vector<std::string>& texts) {
    std::vector<std::uint64_t> offsets{0};
    std::string blob;
    for (const std::string& text : texts) {
        blob += text;
        offsets.push_back(blob.size());
    }
    w.column(offsets);
    w.text(blob);
}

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

// The parts of the file a query reads.
struct SearchSnapshot::Layout {
    std::optional<MappedFile> mapped;
    std::string owned;
    std::string_view bytes;
    Origin origin;
    StoredColumn<std::uint64_t> synonymWordOffsets;
    std::string_view synonymWords;
    StoredColumn<std::uint64_t> synonymTargetOffsets;
    std::string_view synonymTargets;
    std::int32_t items = 0;

    StoredColumn<std::uint64_t> itemOffsets;
    std::string_view itemBlob;
    StoredColumn<std::uint8_t> flags;
    StoredColumn<std::int32_t> family;
    StoredColumn<std::int32_t> group;
    StoredColumn<std::int32_t> category;
    StoredColumn<std::int32_t> command;
    StoredColumn<double> parts;

    StoredColumn<std::uint32_t> vocabStart;
    StoredColumn<char32_t> vocabChars;
    StoredColumn<std::uint8_t> vocabHasNumber;
    StoredColumn<std::int64_t> vocabNumber;
    StoredColumn<std::uint32_t> postingStart;
    StoredColumn<std::int32_t> postings;
    StoredColumn<std::uint64_t> initialPairs;
    StoredColumn<std::uint32_t> initialStart;
    StoredColumn<std::int32_t> initialItems;

    StoredColumn<std::uint32_t> groupStart;
    StoredColumn<std::int32_t> groupItems;
    StoredColumn<std::uint64_t> familyLabelOffsets;
    std::string_view familyLabels;
    StoredColumn<std::uint32_t> familyStart;
    StoredColumn<std::int32_t> familyMembers;
    StoredColumn<std::uint64_t> categoryNameOffsets;
    std::string_view categoryNames;
    StoredColumn<std::uint32_t> categoryStart;
    StoredColumn<std::int32_t> categoryItems;
    StoredColumn<std::int32_t> keyedCommand;
    StoredColumn<std::int32_t> keyedItem;
    StoredColumn<std::int32_t> keyedFirst;
    StoredColumn<std::uint64_t> commandOffsets;
    std::string_view commandBlob;

    Command storedCommand(std::int32_t c) const {
        if (c < 0) throw MalformedSnapshot{};
        RecordReader blob(slice(commandBlob, commandOffsets, static_cast<std::size_t>(c)));
        return takeCommand(blob);
    }
    std::vector<SearchSnapshot::Row> keyBinding(const KeyStroke& stroke, std::size_t limit) const;

    void read();

    static std::string_view slice(std::string_view blob, const StoredColumn<std::uint64_t>& offsets, std::size_t i) {
        const std::uint64_t from = offsets[i], to = offsets[i + 1];
        if (from > to || to > blob.size()) throw MalformedSnapshot{};
        return blob.substr(from, to - from);
    }
    std::int32_t itemAt(std::int64_t value) const {
        if (value < 0 || value >= items) throw MalformedSnapshot{};
        return static_cast<std::int32_t>(value);
    }
    template <class Visit>
    void forEachIn(const StoredColumn<std::uint32_t>& start, const StoredColumn<std::int32_t>& values, std::size_t list,
                   Visit&& visit) const {
        const std::uint32_t from = start[list], to = start[list + 1];
        if (from > to) throw MalformedSnapshot{};
        for (std::uint32_t k = from; k < to; ++k) visit(itemAt(values[k]));
    }
    SearchItem item(std::int32_t i) const {
        RecordReader blob(slice(itemBlob, itemOffsets, static_cast<std::size_t>(i)));
        return takeItem(blob);
    }
    // The index's synonyms of these words, all that a query of them looks up.
    Synonyms synonymsOf(std::span<const NormalizedWord> words) const {
        Synonyms::TargetMap map;
        const std::size_t count = synonymWordOffsets.size() - 1;
        for (const NormalizedWord& word : words) {
            std::size_t lo = 0, hi = count;
            while (lo < hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (slice(synonymWords, synonymWordOffsets, mid) < std::string_view(word.text))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == count || slice(synonymWords, synonymWordOffsets, lo) != word.text) continue;
            RecordReader r(slice(synonymTargets, synonymTargetOffsets, lo));
            std::vector<Synonyms::Target> targets(r.value<std::uint32_t>());
            for (Synonyms::Target& target : targets) {
                target.scope = enumCase<Synonyms::Target::Scope>(r.value<std::uint8_t>(), 2);
                target.words = r.texts();
                if (target.words.empty()) throw MalformedSnapshot{};
            }
            map.try_emplace(word.text, std::move(targets));
        }
        return Synonyms(std::move(map));
    }
    std::vector<std::uint64_t> reachedBy(const NormalizedWord& word, const Synonyms& synonyms,
                                         std::span<const char32_t> chars) const;
    std::optional<std::vector<SearchSnapshot::Row>> rank(std::string_view text, const SearchScope& scope,
                                                         std::size_t limit) const;
};

void SearchSnapshot::Layout::read() {
    SectionReader c(bytes, snapshotHeaderSize);
    origin.build = std::string(c.text());
    origin.catalogCache = takeSource(c);
    origin.library = takeSource(c);
    origin.macros = takeSource(c);
    origin.chains = takeSource(c);
    const auto titles = c.value<std::uint64_t>();
    if (titles > caseCount<AppAction>()) throw MalformedSnapshot{};
    for (std::uint64_t t = 0; t < titles; ++t) origin.appTitles.emplace_back(c.text());
    synonymWordOffsets = c.column<std::uint64_t>();
    synonymWords = c.text();
    synonymTargetOffsets = c.column<std::uint64_t>();
    synonymTargets = c.text();
    if (synonymWordOffsets.size() == 0 || synonymTargetOffsets.size() != synonymWordOffsets.size())
        throw MalformedSnapshot{};

    const auto count = c.value<std::uint64_t>();
    if (count > static_cast<std::uint64_t>(SearchIndex::maxColumnValue)) throw MalformedSnapshot{};
    items = static_cast<std::int32_t>(count);
    itemOffsets = c.column<std::uint64_t>();
    itemBlob = c.text();
    flags = c.column<std::uint8_t>();
    family = c.column<std::int32_t>();
    group = c.column<std::int32_t>();
    category = c.column<std::int32_t>();
    command = c.column<std::int32_t>();
    parts = c.column<double>();
    const std::size_t n = count;
    if (itemOffsets.size() != n + 1 || flags.size() != n || family.size() != n || group.size() != n ||
        category.size() != n || command.size() != n || parts.size() != n * partCount)
        throw MalformedSnapshot{};

    vocabStart = c.column<std::uint32_t>();
    vocabChars = c.column<char32_t>();
    vocabHasNumber = c.column<std::uint8_t>();
    vocabNumber = c.column<std::int64_t>();
    postingStart = c.column<std::uint32_t>();
    postings = c.column<std::int32_t>();
    const std::size_t vocab = vocabHasNumber.size();
    if (vocabStart.size() != vocab + 1 || vocabNumber.size() != vocab || postingStart.size() != vocab + 1)
        throw MalformedSnapshot{};
    initialPairs = c.column<std::uint64_t>();
    initialStart = c.column<std::uint32_t>();
    initialItems = c.column<std::int32_t>();
    if (initialStart.size() != initialPairs.size() + 1) throw MalformedSnapshot{};

    groupStart = c.column<std::uint32_t>();
    groupItems = c.column<std::int32_t>();
    familyLabelOffsets = c.column<std::uint64_t>();
    familyLabels = c.text();
    familyStart = c.column<std::uint32_t>();
    familyMembers = c.column<std::int32_t>();
    if (familyStart.size() != familyLabelOffsets.size()) throw MalformedSnapshot{};
    categoryNameOffsets = c.column<std::uint64_t>();
    categoryNames = c.text();
    categoryStart = c.column<std::uint32_t>();
    categoryItems = c.column<std::int32_t>();
    if (categoryStart.size() != categoryNameOffsets.size()) throw MalformedSnapshot{};
    keyedCommand = c.column<std::int32_t>();
    keyedItem = c.column<std::int32_t>();
    keyedFirst = c.column<std::int32_t>();
    if (keyedItem.size() != keyedCommand.size() || keyedFirst.size() != keyedCommand.size()) throw MalformedSnapshot{};
    commandOffsets = c.column<std::uint64_t>();
    commandBlob = c.text();
    if (!c.atEnd() || groupStart.size() == 0 || commandOffsets.size() == 0) throw MalformedSnapshot{};
}

SearchSnapshot::Source SearchSnapshot::Source::of(std::string name, std::string_view bytes) {
    return {.name = std::move(name), .exists = true, .size = bytes.size(), .checksum = checksum64(bytes)};
}

SearchSnapshot::Source SearchSnapshot::Source::read(const fs::path& path) {
    const fileio::FileContents contents = fileio::readWholeFile(path);
    if (contents.errorNumber != 0) return {.name = path.filename().string()};
    return of(path.filename().string(), contents.data);
}

SearchSnapshot::Origin SearchSnapshot::Origin::current(const AppPaths& paths, Source catalogCache) {
    Origin origin{.build = std::string(builtBuildNumber()),
                  .catalogCache = std::move(catalogCache),
                  .library = Source::read(paths.library()),
                  .macros = Source::read(paths.macros()),
                  .chains = Source::read(paths.chains())};
    for (const auto& entry : EnumTraits<AppAction>::cases)
        origin.appTitles.push_back(SearchIndexFactory::title(entry.value));
    return origin;
}

std::string SearchSnapshot::encode(const Origin& origin, const Ranker& ranker, const Catalog& catalog) {
    const SearchIndex& index = ranker.index();
    const std::vector<SearchItem>& items = index.items();
    const std::size_t n = items.size();
    SectionWriter w;
    w.out().assign(snapshotHeaderSize, '\0');
    w.text(origin.build);
    for (const Source* source : {&origin.catalogCache, &origin.library, &origin.macros, &origin.chains})
        putSource(w, *source);
    w.value<std::uint64_t>(origin.appTitles.size());
    for (const std::string& title : origin.appTitles) w.text(title);
    // The index's synonyms as built, by word in byte order: building them
    // again costs more than the rest of a small query, which looks up only
    // its own words.
    std::vector<std::string> synonymWords;
    for (const auto& [word, targets] : index.synonyms().targetMap()) synonymWords.push_back(word);
    std::sort(synonymWords.begin(), synonymWords.end());
    std::vector<std::uint64_t> targetOffsets{0};
    RecordWriter targetRecords;
    for (const std::string& word : synonymWords) {
        const std::vector<Synonyms::Target>& targets = index.synonyms().targets(word);
        targetRecords.value<std::uint32_t>(static_cast<std::uint32_t>(targets.size()));
        for (const Synonyms::Target& target : targets) {
            targetRecords.value<std::uint8_t>(static_cast<std::uint8_t>(target.scope));
            targetRecords.texts(target.words);
        }
        targetOffsets.push_back(targetRecords.size());
    }
    putTexts(w, synonymWords);
    w.column(targetOffsets);
    w.text(targetRecords.out());

    // The catalog's first command of each key, as the rows take it.
    std::unordered_map<CommandKey, std::int32_t> commandOfKey;
    for (std::size_t c = 0; c < catalog.commands.size(); ++c)
        commandOfKey.try_emplace(catalog.commands[c].key, static_cast<std::int32_t>(c));
    std::unordered_map<std::int32_t, std::int32_t> storedCommand;
    std::vector<std::uint64_t> commandOffsets{0};
    RecordWriter commandRecords;
    const auto store = [&](std::int32_t c) {
        const auto [stored, added] = storedCommand.try_emplace(c, static_cast<std::int32_t>(storedCommand.size()));
        if (added) {
            putCommand(commandRecords, catalog.commands[static_cast<std::size_t>(c)]);
            commandOffsets.push_back(commandRecords.size());
        }
        return stored->second;
    };

    std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>> categoryOf;
    std::vector<std::string> categoryNames = index.categories();
    std::vector<std::int32_t> category(n, -1);
    ListColumns categoryLists;
    for (std::size_t k = 0; k < categoryNames.size(); ++k) {
        const auto& list = index.itemsInCategory(categoryNames[k]);
        for (std::int32_t i : list) category[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(k);
        categoryLists.add(list);
    }

    std::vector<std::uint64_t> itemOffsets{0};
    RecordWriter itemRecords;
    std::vector<std::uint8_t> flags(n, 0);
    std::vector<std::int32_t> family(n, -1);
    std::vector<std::int32_t> command(n, -1);
    std::vector<double> parts;
    parts.reserve(n * partCount);
    for (std::size_t i = 0; i < n; ++i) {
        const SearchItem& item = items[i];
        const auto at = static_cast<std::int32_t>(i);
        putItem(itemRecords, item);
        itemOffsets.push_back(itemRecords.size());
        std::uint8_t f = 0;
        if (item.isFXPlugin()) f |= fxPluginFlag;
        if (item.isInstrumentPlugin()) f |= instrumentFlag;
        if (item.kind.tag() == SearchItem::Kind::Case::chain) f |= chainFlag;
        if (item.isMacro()) f |= macroFlag;
        if (index.itemIsMergedProcessPlugin()[i]) f |= mergedFlag;
        if (ranker.isDimmed(at)) f |= dimmedFlag;
        flags[i] = f;
        if (const CommandFamily* of = index.familyOf(at))
            family[i] = static_cast<std::int32_t>(of - index.families().data());
        if (const CommandKey* key = item.ref.commandKey())
            if (const auto found = commandOfKey.find(*key); found != commandOfKey.end())
                command[i] = store(found->second);
        const ScoreBreakdown asFamily = ranker.breakdown(at, 0, true);
        const ScoreBreakdown asMember = ranker.breakdown(at, 0, false);
        for (double part : {asFamily.context, asFamily.prior, asFamily.learning, asMember.learning, asFamily.favorite,
                            asFamily.availability})
            parts.push_back(part);
    }
    w.value<std::uint64_t>(n);
    w.column(itemOffsets);
    w.text(itemRecords.out());
    w.column(flags);
    w.column(family);
    std::int32_t groupCount = 0;
    const std::vector<std::int32_t> group = groupsOf(items, groupCount);
    w.column(group);
    w.column(category);
    w.column(command);
    w.column(parts);

    const auto vocabCount = static_cast<std::size_t>(index.vocabCount());
    std::vector<std::uint32_t> vocabStart(index.vocabStart().begin(), index.vocabStart().end());
    vocabStart.push_back(static_cast<std::uint32_t>(index.vocabChars().size()));
    std::vector<char32_t> vocabChars(index.vocabChars().begin(), index.vocabChars().end());
    std::vector<std::uint8_t> hasNumber(vocabCount);
    std::vector<std::int64_t> number(vocabCount);
    ListColumns postings;
    for (std::size_t v = 0; v < vocabCount; ++v) {
        // Entries are stored in id order, each right after the one before.
        if (index.vocabStart()[v] + index.vocabLength()[v] != static_cast<std::int32_t>(vocabStart[v + 1]))
            throw std::logic_error("vocabulary entries out of order");
        hasNumber[v] = index.vocabNumber()[v].has_value();
        number[v] = index.vocabNumber()[v].value_or(0);
        postings.add(index.itemsWith(static_cast<std::int32_t>(v)));
    }
    w.column(vocabStart);
    w.column(vocabChars);
    w.column(hasNumber);
    w.column(number);
    putLists(w, postings);

    // Pairs of initials of neighbouring words in any field, as the index
    // finds acronyms.
    std::vector<std::pair<std::uint64_t, std::int32_t>> pairs;
    const auto initial = [&](std::int32_t word) -> std::uint64_t {
        return index.vocabChars()[static_cast<std::size_t>(
            index.vocabStart()[static_cast<std::size_t>(index.fieldWords()[static_cast<std::size_t>(word)])])];
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t f = index.itemFieldStart()[i]; f < index.itemFieldEnd()[i]; ++f)
            for (std::int32_t word = index.fieldWordStart()[static_cast<std::size_t>(f)] + 1;
                 word < index.fieldWordEnd()[static_cast<std::size_t>(f)]; ++word)
                pairs.emplace_back(initial(word - 1) << 32 | initial(word), static_cast<std::int32_t>(i));
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::uint64_t> initialPairs;
    ListColumns initialItems;
    for (std::size_t p = 0; p < pairs.size();) {
        std::size_t end = p;
        std::vector<std::int32_t> list;
        for (; end < pairs.size() && pairs[end].first == pairs[p].first; ++end) list.push_back(pairs[end].second);
        initialPairs.push_back(pairs[p].first);
        initialItems.add(list);
        p = end;
    }
    w.column(initialPairs);
    putLists(w, initialItems);

    std::vector<std::vector<std::int32_t>> groupMembers(static_cast<std::size_t>(groupCount));
    for (std::size_t i = 0; i < n; ++i)
        if (group[i] >= 0) groupMembers[static_cast<std::size_t>(group[i])].push_back(static_cast<std::int32_t>(i));
    ListColumns groups;
    for (const auto& members : groupMembers) groups.add(members);
    putLists(w, groups);

    std::vector<std::string> labels;
    ListColumns members;
    for (const CommandFamily& f : index.families()) {
        labels.push_back(f.label);
        members.add(f.members);
    }
    putTexts(w, labels);
    putLists(w, members);
    putTexts(w, categoryNames);
    putLists(w, categoryLists);

    // Every command with keys, in catalog order, with the item of its key
    // (none for a hidden one) and its key's first command: what the rows of
    // a key combination show.
    std::vector<std::int32_t> keyedCommand, keyedItem, keyedFirst;
    for (std::size_t c = 0; c < catalog.commands.size(); ++c) {
        const Command& command = catalog.commands[c];
        if (command.keys.empty()) continue;
        keyedCommand.push_back(store(static_cast<std::int32_t>(c)));
        keyedItem.push_back(index.indexOf(ItemRef::command(command.key)).value_or(-1));
        keyedFirst.push_back(store(commandOfKey.at(command.key)));
    }
    w.column(keyedCommand);
    w.column(keyedItem);
    w.column(keyedFirst);
    w.column(commandOffsets);
    w.text(commandRecords.out());

    std::string& out = w.out();
    std::memcpy(out.data(), snapshotMagic, sizeof snapshotMagic);
    const std::uint32_t version = snapshotFormat;
    std::memcpy(out.data() + 8, &version, sizeof version);
    const std::uint64_t size = out.size();
    std::memcpy(out.data() + 16, &size, sizeof size);
    const std::uint64_t sum = checksum64(std::string_view(out).substr(snapshotHeaderSize));
    std::memcpy(out.data() + 24, &sum, sizeof sum);
    return std::move(out);
}

void SearchSnapshot::write(const fs::path& file, const AppPaths& paths, const Origin& origin, const Ranker& ranker,
                           const Catalog& catalog) {
    const std::string bytes = encode(origin, ranker, catalog);
    if (Origin::current(paths, origin.catalogCache) != origin) return;
    AtomicFile::write(bytes, file, 0600);
}

namespace {

bool holdsTogether(std::string_view bytes) {
    if (bytes.size() < snapshotHeaderSize || std::memcmp(bytes.data(), snapshotMagic, sizeof snapshotMagic) != 0)
        return false;
    if (loadValue<std::uint32_t>(bytes.data() + 8) != snapshotFormat) return false;
    if (loadValue<std::uint64_t>(bytes.data() + 16) != bytes.size()) return false;
    return loadValue<std::uint64_t>(bytes.data() + 24) == checksum64(bytes.substr(snapshotHeaderSize));
}

}  // namespace

SearchSnapshot::SearchSnapshot(std::unique_ptr<Layout> layout) : layout_(std::move(layout)) {}
SearchSnapshot::SearchSnapshot(SearchSnapshot&&) noexcept = default;
SearchSnapshot& SearchSnapshot::operator=(SearchSnapshot&&) noexcept = default;
SearchSnapshot::~SearchSnapshot() = default;

std::optional<SearchSnapshot> SearchSnapshot::open(const fs::path& file) {
    auto mapped = MappedFile::open(file);
    if (!mapped || !holdsTogether(mapped->bytes())) return std::nullopt;
    auto layout = std::make_unique<Layout>();
    layout->mapped = std::move(mapped);
    layout->bytes = layout->mapped->bytes();
    try {
        layout->read();
    } catch (const MalformedSnapshot&) {
        return std::nullopt;
    }
    return SearchSnapshot(std::move(layout));
}

std::optional<SearchSnapshot> SearchSnapshot::fromBytes(std::string bytes) {
    if (!holdsTogether(bytes)) return std::nullopt;
    auto layout = std::make_unique<Layout>();
    layout->owned = std::move(bytes);
    layout->bytes = layout->owned;
    try {
        layout->read();
    } catch (const MalformedSnapshot&) {
        return std::nullopt;
    }
    return SearchSnapshot(std::move(layout));
}

const SearchSnapshot::Origin& SearchSnapshot::origin() const { return layout_->origin; }
std::int32_t SearchSnapshot::itemCount() const { return layout_->items; }

// The items one query word can reach, one bit each: those with a
// vocabulary entry that the word or one of its synonyms' words can score
// on (number for number, else as a prefix, from three characters on also
// inside, by a typo or as a subsequence), and those whose neighbouring
// words start with the word's first two letters.
std::vector<std::uint64_t> SearchSnapshot::Layout::reachedBy(const NormalizedWord& word, const Synonyms& synonyms,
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

std::optional<std::vector<SearchSnapshot::Row>> SearchSnapshot::Layout::rank(std::string_view text,
                                                                             const SearchScope& scope,
                                                                             std::size_t limit) const {
    const std::size_t n = static_cast<std::size_t>(items);
    const std::vector<NormalizedWord> words = TextNormalizer::tokenize(text, false).words;
    const std::size_t tokens = std::min(words.size(), PreparedQuery::maxWords);
    // As the ranker: an empty query in the `all` scope gives no rows.
    if ((tokens == 0 && scope.tag() == SearchScope::Case::all) || limit == 0) return std::vector<Row>{};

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
                const std::string_view name = slice(categoryNames, categoryNameOffsets, static_cast<std::size_t>(k));
                const auto& names = *scope.categoryNames();
                return std::any_of(names.begin(), names.end(),
                                   [&](const std::string& wanted) { return unicode::equal(wanted, name); });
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

std::vector<SearchSnapshot::Row> SearchSnapshot::Layout::keyBinding(const KeyStroke& stroke, std::size_t limit) const {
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

std::optional<std::vector<SearchSnapshot::Row>> SearchSnapshot::rank(std::string_view text, const SearchScope& scope,
                                                                     std::size_t limit) const {
    if (scope.tag() == SearchScope::Case::items) return std::nullopt;
    try {
        return layout_->rank(text, scope, limit);
    } catch (const MalformedSnapshot&) {
        return std::nullopt;
    }
}

std::optional<std::vector<SearchSnapshot::Row>> SearchSnapshot::keyBinding(const KeyStroke& stroke,
                                                                           std::size_t limit) const {
    try {
        return layout_->keyBinding(stroke, limit);
    } catch (const MalformedSnapshot&) {
        return std::nullopt;
    }
}

std::optional<SearchIndex::CategoryFilter> SearchSnapshot::categoryFilter(std::string_view text) const {
    // The filter reads the category names alone: an index of one item of
    // each category has them all.
    const Layout& x = *layout_;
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
    } catch (const MalformedSnapshot&) {
        return std::nullopt;
    }
}

}  // namespace vexmoor
