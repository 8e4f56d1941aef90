#pragma once

#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/Persistence/MappedFile.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The search snapshot's file, for its writer and its queries: columns and
// records, every read checked against the bytes there are.
namespace vexmoor::snapshotfile {

// The file: a header, sections in a fixed order, then a table of block
// sums. A column is its count and its values, padded to 8 bytes; items and
// commands are records in a blob, found through a column of offsets. Values
// are in the machine's own byte order: the file never leaves the machine
// that made it.
//
// The header holds the magic, the format, the block size, the file's size,
// where the sections end (and the table starts), and the checksum of the
// header's fields and the table. The sections are cut into blocks at
// multiples of the block size from the file's start (the first block begins
// after the header); the table holds each block's checksum. A reader checks
// the header and the table when it opens the file, and each block the first
// time it reads any byte of it: a query reads a few blocks of a large file.
constexpr char snapshotMagic[8] = {'V', 'X', 'S', 'E', 'A', 'R', 'C', 'H'};
// Raised whenever what is stored, or what a stored value means, changes.
constexpr std::uint32_t snapshotFormat = 5;
constexpr std::size_t snapshotHeaderSize = 40;
// A query reads values scattered over many columns: small blocks keep what
// it sums and does not read small, while the table (8 bytes a block) stays
// under 1% of the file.
constexpr unsigned blockShift = 10;
constexpr std::size_t blockSize = std::size_t{1} << blockShift;

// Per-item flags.
constexpr std::uint8_t fxPluginFlag = 1, instrumentFlag = 2, chainFlag = 4, macroFlag = 8, mergedFlag = 16,
                       dimmedFlag = 32;
// An item's nameLength when it has no title or alias words.
constexpr std::uint32_t noName = 0xFFFFFFFF;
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

// Which blocks of a file were found to hold their sums: each is summed
// once, the first time a read needs any byte of it, before that byte is
// used. Reads mark what they checked: one thread at a time.
class BlockCheck {
public:
    BlockCheck() = default;
    BlockCheck(const BlockCheck&) = delete;
    BlockCheck& operator=(const BlockCheck&) = delete;

    // Over `file`, whose header fits it: false when the header's fields and
    // the block table do not hold their checksum.
    bool attach(std::string_view file);
    // Throws MalformedSnapshot unless the blocks of the `length` bytes at
    // `at` (at least one, inside the sections) hold their sums.
    void need(const char* at, std::size_t length) const {
        const auto from = static_cast<std::size_t>(at - base_);
        const std::size_t first = from >> blockShift, last = (from + length - 1) >> blockShift;
        if (first != last || !isChecked(first)) check(first, last);
    }
    // Whether a block read so far failed its sum: the file is damaged.
    bool failed() const { return failed_; }

private:
    bool isChecked(std::size_t block) const { return ((checked_[block >> 6] >> (block & 63)) & 1) != 0; }
    // Blocks [first, last].
    void check(std::size_t first, std::size_t last) const;

    const char* base_ = nullptr;
    std::size_t sectionsEnd_ = 0;
    std::size_t blocks_ = 0;
    const char* table_ = nullptr;
    mutable std::vector<std::uint64_t> checked_;
    mutable bool failed_ = false;
};

// Values of a column inside the file; every read is checked.
template <PlainValue T>
class StoredColumn {
public:
    StoredColumn() = default;
    StoredColumn(const char* data, std::size_t count, const BlockCheck* check)
        : data_(data), count_(count), check_(check) {}
    std::size_t size() const { return count_; }
    T operator[](std::size_t i) const {
        if (i >= count_) throw MalformedSnapshot{};
        const char* at = data_ + i * sizeof(T);
        check_->need(at, sizeof(T));
        return loadValue<T>(at);
    }
    // The values for a pass over them all: their blocks checked at once.
    class Values {
    public:
        Values(const char* data, std::size_t count) : data_(data), count_(count) {}
        std::size_t size() const { return count_; }
        T operator[](std::size_t i) const {
            if (i >= count_) throw MalformedSnapshot{};
            return loadValue<T>(data_ + i * sizeof(T));
        }

    private:
        const char* data_;
        std::size_t count_;
    };
    Values whole() const {
        if (count_ > 0) check_->need(data_, count_ * sizeof(T));
        return Values(data_, count_);
    }
    // Values [from, to) into `out`, replacing what it held.
    void copy(std::size_t from, std::size_t to, std::vector<T>& out) const {
        if (from > to || to > count_) throw MalformedSnapshot{};
        out.resize(to - from);
        if (to > from) {
            check_->need(data_ + from * sizeof(T), (to - from) * sizeof(T));
            std::memcpy(out.data(), data_ + from * sizeof(T), (to - from) * sizeof(T));
        }
    }

private:
    const char* data_ = nullptr;
    std::size_t count_ = 0;
    const BlockCheck* check_ = nullptr;
};

// Bytes inside the file, read a part at a time; every part is checked.
class StoredBytes {
public:
    StoredBytes() = default;
    StoredBytes(const char* data, std::size_t size, const BlockCheck* check)
        : data_(data), size_(size), check_(check) {}
    std::size_t size() const { return size_; }
    // Bytes [from, to).
    std::string_view part(std::uint64_t from, std::uint64_t to) const {
        if (from > to || to > size_) throw MalformedSnapshot{};
        if (from == to) return {};
        check_->need(data_ + from, to - from);
        return {data_ + from, static_cast<std::size_t>(to - from)};
    }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    const BlockCheck* check_ = nullptr;
};

class SectionReader {
public:
    SectionReader(std::string_view bytes, std::size_t from, const BlockCheck* check)
        : bytes_(bytes), pos_(from), check_(check) {}
    template <PlainValue T>
    T value() {
        need(sizeof(T));
        check_->need(bytes_.data() + pos_, sizeof(T));
        const T v = loadValue<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    template <PlainValue T>
    StoredColumn<T> column() {
        const auto count = value<std::uint64_t>();
        if (count > bytes_.size() / sizeof(T)) throw MalformedSnapshot{};
        need(count * sizeof(T));
        StoredColumn<T> column(bytes_.data() + pos_, count, check_);
        pos_ += count * sizeof(T);
        pad();
        return column;
    }
    // A text read now, whole.
    std::string_view text() {
        const StoredBytes bytes = this->bytes();
        return bytes.part(0, bytes.size());
    }
    // Bytes read later, a part at a time.
    StoredBytes bytes() {
        const auto length = value<std::uint64_t>();
        need(length);
        const StoredBytes bytes(bytes_.data() + pos_, length, check_);
        pos_ += length;
        pad();
        return bytes;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    void need(std::uint64_t count) const {
        if (count > bytes_.size() - pos_) throw MalformedSnapshot{};
    }
    void pad() { pos_ = std::min<std::size_t>((pos_ + 7) / 8 * 8, bytes_.size()); }
    std::string_view bytes_;
    std::size_t pos_;
    const BlockCheck* check_;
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
    std::size_t remaining() const { return bytes_.size() - pos_; }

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

void putItem(RecordWriter& r, const SearchItem& item);
SearchItem takeItem(RecordReader& b);
void putCommand(RecordWriter& r, const Command& command);
Command takeCommand(RecordReader& b);
void putSource(SectionWriter& w, const SearchSnapshot::Source& source);
SearchSnapshot::Source takeSource(SectionReader& c);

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

void putLists(SectionWriter& w, const ListColumns& lists);
void putTexts(SectionWriter& w, const std::vector<std::string>& texts);

// A header of this format for a file of `size` bytes: the magic, this
// format and block size, that size, and sections that end where a table of
// their blocks fills the rest.
bool headerFits(std::string_view header, std::uint64_t size);
// The file `sections` (a header's room, then the sections) with its header
// and block table, of this format unless another is given.
std::string sealed(std::string sections, std::uint32_t format = snapshotFormat);
// Where the sections end, as a header that fits holds it.
std::uint64_t sectionsEnd(std::string_view header);

// The parts of the file a query reads.
struct Layout {
    std::optional<MappedFile> mapped;
    std::string owned;
    std::string_view bytes;
    BlockCheck check;
    SearchSnapshot::Origin origin;
    StoredColumn<std::uint64_t> synonymWordOffsets;
    StoredBytes synonymWords;
    StoredColumn<std::uint64_t> synonymTargetOffsets;
    StoredBytes synonymTargets;
    std::int32_t items = 0;

    StoredColumn<std::uint64_t> itemOffsets;
    StoredBytes itemBlob;
    StoredColumn<std::uint8_t> flags;
    StoredColumn<std::int32_t> family;
    StoredColumn<std::int32_t> group;
    StoredColumn<std::int32_t> category;
    StoredColumn<std::int32_t> command;
    StoredColumn<double> parts;
    // Per item the most its boosts and availability add to a score, as a
    // family or as a member; and the fewest characters a title or alias
    // field of its covers (noName without one). With the words' scores they
    // bound what the item can score before it is indexed.
    StoredColumn<double> boostBound;
    StoredColumn<std::uint32_t> nameLength;
    // The whole index's exact-match keys by their checksum, ascending, with
    // the items of each: the items a query can match exactly.
    StoredColumn<std::uint64_t> exactKeys;
    StoredColumn<std::int32_t> exactItems;

    StoredColumn<std::uint32_t> vocabStart;
    StoredColumn<char32_t> vocabChars;
    StoredColumn<std::uint8_t> vocabHasNumber;
    StoredColumn<std::int64_t> vocabNumber;
    // Per entry, its characters as the index's mask of them.
    StoredColumn<std::uint64_t> vocabMask;
    StoredColumn<std::uint32_t> postingStart;
    StoredColumn<std::int32_t> postings;
    // Per posting, the field of most weight that holds the entry in the item.
    StoredColumn<std::uint8_t> postingFields;
    StoredColumn<std::uint64_t> initialPairs;
    StoredColumn<std::uint32_t> initialStart;
    StoredColumn<std::int32_t> initialItems;
    StoredColumn<std::uint8_t> initialFields;

    StoredColumn<std::uint32_t> groupStart;
    StoredColumn<std::int32_t> groupItems;
    StoredColumn<std::uint64_t> familyLabelOffsets;
    StoredBytes familyLabels;
    StoredColumn<std::uint32_t> familyStart;
    StoredColumn<std::int32_t> familyMembers;
    StoredColumn<std::uint64_t> categoryNameOffsets;
    StoredBytes categoryNames;
    StoredColumn<std::uint32_t> categoryStart;
    StoredColumn<std::int32_t> categoryItems;
    StoredColumn<std::int32_t> keyedCommand;
    StoredColumn<std::int32_t> keyedItem;
    StoredColumn<std::int32_t> keyedFirst;
    StoredColumn<std::uint64_t> commandOffsets;
    StoredBytes commandBlob;

    Command storedCommand(std::int32_t c) const {
        if (c < 0) throw MalformedSnapshot{};
        RecordReader blob(slice(commandBlob, commandOffsets, static_cast<std::size_t>(c)));
        return takeCommand(blob);
    }

    static std::string_view slice(const StoredBytes& blob, const StoredColumn<std::uint64_t>& offsets, std::size_t i) {
        return blob.part(offsets[i], offsets[i + 1]);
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
    Synonyms synonymsOf(std::span<const NormalizedWord> words) const;
    // Filled in from `bytes`; throws MalformedSnapshot.
    void read();

    // The queries, as SearchSnapshot gives them, throwing MalformedSnapshot.
    std::optional<std::vector<SearchSnapshot::Row>> rank(std::string_view text, const SearchScope& scope,
                                                         std::size_t limit) const;
    std::vector<SearchSnapshot::Row> keyBinding(const KeyStroke& stroke, std::size_t limit) const;
    // The rows of the items `global` (ascending, with every item each needs
    // beside it) as the whole index ranks them, and where the last stands.
    struct Ranked {
        std::vector<SearchSnapshot::Row> rows;
        Ranker::Standing worst;
    };
    std::optional<Ranked> rankAmong(std::span<const std::int32_t> global, std::string_view text,
                                    const SearchScope& scope, std::size_t limit, const Synonyms& synonyms,
                                    bool hasWords) const;
    // The items one query word can reach, ascending, each with the most the
    // word can score in it.
    struct Reach {
        std::vector<std::int32_t> items;
        std::vector<float> bounds;

        float boundOf(std::int32_t item) const;
    };
    Reach reachedBy(const NormalizedWord& word, const Synonyms& synonyms) const;
};

}  // namespace vexmoor::snapshotfile
