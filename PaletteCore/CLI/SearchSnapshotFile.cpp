/*
 * Writes and reads the search snapshot file. Items and commands become variable-length records;
 * sources, list columns and text columns become section values. A finished section buffer is
 * passed to sealed, which stamps the header and appends a checksum per block. A reader must check
 * headerFits, then BlockCheck::attach, before Layout::read walks the sections in the order they
 * were written. Each SectionReader or StoredColumn read goes through the shared BlockCheck, so a
 * block is summed once, the first time any byte of it is used.
 */
#include "PaletteCore/CLI/SearchSnapshotFile.hpp"

#include "PaletteCore/Support/Checksum.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <algorithm>

namespace vexmoor::snapshotfile {
namespace {

// Writes the kind's tag byte, then only that case's payload; takeRef reads the same fields in the
// same order.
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

// Reads the tag, then the payload of that case; any unknown tag or enum byte throws
// MalformedSnapshot instead of building a bad reference.
ItemRef takeRef(RecordReader& b) {
    using Kind = ItemRef::Kind;
    // enumCase rejects a tag of 6 or more, so the switch only sees the six kinds listed.
    switch (enumCase<Kind>(b.value<std::uint8_t>(), 6)) {
        case Kind::command: {
            // Category is read into a local first: the two text() calls as arguments of one call
            // have no set order, so category and name could swap.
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
    // Keeps every path returning or throwing, even though enumCase already limits the tag.
    throw MalformedSnapshot{};
}

// User-macro and chain cases carry no payload, so only their tag byte is written.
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
    // Five cases; each tag must agree with putKind's tag() values.
    switch (enumCase<Case>(b.value<std::uint8_t>(), 5)) {
        case Case::command:
            return SearchItem::Kind::command(enumCase<CommandKind>(b.value<std::uint8_t>(), caseCount<CommandKind>()));
        case Case::plugin:
            // Any nonzero byte reads as an instrument, matching putKind's 1 or 0.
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

}  // namespace

// Field order here is the record format; takeItem must read exactly this order.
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

// The kind is written last as one byte; takeCommand checks it against CommandKind's case count.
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
    w.value<std::uint64_t>(source.device);
    w.value<std::uint64_t>(source.inode);
    w.value<std::uint64_t>(source.size);
    w.value<std::int64_t>(source.modified);
}

SearchSnapshot::Source takeSource(SectionReader& c) {
    // The name is copied because text() returns a view into the mapped file.
    SearchSnapshot::Source source{.name = std::string(c.text())};
    // exists was stored as a full uint64, 1 or 0; any nonzero value means true.
    source.exists = c.value<std::uint64_t>() != 0;
    source.device = c.value<std::uint64_t>();
    source.inode = c.value<std::uint64_t>();
    source.size = c.value<std::uint64_t>();
    source.modified = c.value<std::int64_t>();
    return source;
}

void putLists(SectionWriter& w, const ListColumns& lists) {
    w.column(lists.start);
    w.column(lists.values);
}

// Writes n+1 offsets starting at 0 and one joined blob: {"ab","c"} gives offsets {0,2,3} and blob
// "abc", so text i is blob[offsets[i], offsets[i+1]).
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

namespace {

// The table's checksum covers the header's fields before it.
constexpr std::size_t checkedHeaderFields = 32;

// Rounds up to whole blocks: a sectionsEnd of 2500 with 1024-byte blocks gives (2500+1023)>>10 =
// 3.
std::uint64_t blockCount(std::uint64_t sectionsEnd) { return (sectionsEnd + blockSize - 1) >> blockShift; }

// Block 0 starts after the header, so header fields never enter a block sum. The last block stops
// at sectionsEnd: for end 2500, block 2 covers bytes 2048 to 2500.
std::uint64_t blockSum(const char* file, std::size_t block, std::size_t sectionsEnd) {
    const std::size_t from = std::max(block << blockShift, snapshotHeaderSize);
    const std::size_t to = std::min((block + 1) << blockShift, sectionsEnd);
    return checksum64(std::string_view(file + from, to - from));
}

// The 32 header bytes hold magic, format, block size, total size and sections end. The stored sum
// at offset 32 is left out, so it can be written after this is computed.
std::uint64_t tableSum(std::string_view header, std::string_view table) {
    Checksum64 sum;
    sum.add(header.substr(0, checkedHeaderFields));
    sum.add(table);
    return sum.value();
}

}  // namespace

// The table must fill exactly the bytes after the sections: for a sectionsEnd of 2500 (3 blocks),
// size must be 2524.
bool headerFits(std::string_view header, std::uint64_t size) {
    if (header.size() < snapshotHeaderSize || std::memcmp(header.data(), snapshotMagic, sizeof snapshotMagic) != 0)
        return false;
    const std::uint64_t end = sectionsEnd(header);
    return loadValue<std::uint32_t>(header.data() + 8) == snapshotFormat &&
           loadValue<std::uint32_t>(header.data() + 12) == blockSize &&
           loadValue<std::uint64_t>(header.data() + 16) == size && end > snapshotHeaderSize && end <= size &&
           size - end == blockCount(end) * sizeof(std::uint64_t);
}

std::uint64_t sectionsEnd(std::string_view header) { return loadValue<std::uint64_t>(header.data() + 24); }

// A buffer shorter than the header is zero-padded so the header fields have room. The header is
// filled in first, then the block sums are appended, and the table sum is written last because it
// covers the finished table.
std::string sealed(std::string file, std::uint32_t format) {
    if (file.size() < snapshotHeaderSize) file.resize(snapshotHeaderSize, '\0');
    const std::uint64_t end = file.size();
    const std::uint64_t blocks = blockCount(end);
    std::memcpy(file.data(), snapshotMagic, sizeof snapshotMagic);
    const std::uint32_t size = blockSize;
    std::memcpy(file.data() + 8, &format, sizeof format);
    std::memcpy(file.data() + 12, &size, sizeof size);
    const std::uint64_t total = end + blocks * sizeof(std::uint64_t);
    std::memcpy(file.data() + 16, &total, sizeof total);
    std::memcpy(file.data() + 24, &end, sizeof end);
    file.reserve(total);
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::uint64_t sum = blockSum(file.data(), k, end);
        file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    }
    // The header's first 32 bytes are final here; the sum goes into bytes 32 to 40, outside what
    // it covers.
    const std::uint64_t sum = tableSum(file, std::string_view(file).substr(end));
    std::memcpy(file.data() + checkedHeaderFields, &sum, sizeof sum);
    return file;
}

// Expects a file that passed headerFits. Only pointers into `file` are kept, so the bytes must
// outlive this object. The bitmap holds one bit per block, 64 to a word: 3 blocks need one word.
bool BlockCheck::attach(std::string_view file) {
    const std::uint64_t end = sectionsEnd(file);
    const std::string_view table = file.substr(end);
    if (tableSum(file, table) != loadValue<std::uint64_t>(file.data() + checkedHeaderFields)) return false;
    base_ = file.data();
    sectionsEnd_ = end;
    blocks_ = blockCount(end);
    table_ = table.data();
    checked_.assign((blocks_ + 63) / 64, 0);
    return true;
}

// Blocks already marked are skipped, so each is summed at most once.
void BlockCheck::check(std::size_t first, std::size_t last) const {
    for (std::size_t block = first; block <= last; ++block) {
        if (isChecked(block)) continue;
        // Past the sections: no block of this file.
        if (block >= blocks_) throw MalformedSnapshot{};
        if (blockSum(base_, block, sectionsEnd_) != loadValue<std::uint64_t>(table_ + block * sizeof(std::uint64_t))) {
            failed_ = true;
            throw MalformedSnapshot{};
        }
        // Marked only after the sum matched, so a failed block is summed again on the next read
        // and throws again.
        checked_[block >> 6] |= std::uint64_t{1} << (block & 63);
    }
}

void Layout::read() {
    // The reader stops at sectionsEnd, so the block table can never be read as section data.
    SectionReader c(bytes.substr(0, sectionsEnd(bytes)), snapshotHeaderSize, &check);
    origin.build = std::string(c.text());
    origin.catalogCache = takeSource(c);
    origin.library = takeSource(c);
    origin.macros = takeSource(c);
    origin.chains = takeSource(c);
    const auto titles = c.value<std::uint64_t>();
    // At most one title per AppAction case; a larger count throws before the loop allocates.
    if (titles > caseCount<AppAction>()) throw MalformedSnapshot{};
    for (std::uint64_t t = 0; t < titles; ++t) origin.appTitles.emplace_back(c.text());
    synonymWordOffsets = c.column<std::uint64_t>();
    synonymWords = c.bytes();
    synonymTargetOffsets = c.column<std::uint64_t>();
    synonymTargets = c.bytes();
    // Offsets need at least one entry, because synonymsOf takes the word count as the offsets'
    // size minus one.
    if (synonymWordOffsets.size() == 0 || synonymTargetOffsets.size() != synonymWordOffsets.size())
        throw MalformedSnapshot{};

    const auto count = c.value<std::uint64_t>();
    // Bounding the count keeps the int32 cast exact and every item index within a column value.
    if (count > static_cast<std::uint64_t>(SearchIndex::maxColumnValue)) throw MalformedSnapshot{};
    items = static_cast<std::int32_t>(count);
    itemOffsets = c.column<std::uint64_t>();
    itemBlob = c.bytes();
    flags = c.column<std::uint8_t>();
    family = c.column<std::int32_t>();
    group = c.column<std::int32_t>();
    category = c.column<std::int32_t>();
    command = c.column<std::int32_t>();
    parts = c.column<double>();
    boostBound = c.column<double>();
    nameLength = c.column<std::uint32_t>();
    exactKeys = c.column<std::uint64_t>();
    exactItems = c.column<std::int32_t>();
    const std::size_t n = count;
    // Offsets have one more entry than items; parts holds partCount doubles per item, so 10 items
    // need 60.
    if (itemOffsets.size() != n + 1 || flags.size() != n || family.size() != n || group.size() != n ||
        category.size() != n || command.size() != n || parts.size() != n * partCount || boostBound.size() != n ||
        nameLength.size() != n || exactItems.size() != exactKeys.size())
        throw MalformedSnapshot{};

    vocabStart = c.column<std::uint32_t>();
    vocabChars = c.column<char32_t>();
    vocabHasNumber = c.column<std::uint8_t>();
    vocabNumber = c.column<std::int64_t>();
    vocabMask = c.column<std::uint64_t>();
    postingStart = c.column<std::uint32_t>();
    postings = c.column<std::int32_t>();
    postingFields = c.column<std::uint8_t>();
    // vocabHasNumber sets the vocabulary size; both start columns need one more entry than it.
    const std::size_t vocab = vocabHasNumber.size();
    if (vocabStart.size() != vocab + 1 || vocabNumber.size() != vocab || vocabMask.size() != vocab ||
        postingStart.size() != vocab + 1 || postingFields.size() != postings.size())
        throw MalformedSnapshot{};
    initialPairs = c.column<std::uint64_t>();
    initialStart = c.column<std::uint32_t>();
    initialItems = c.column<std::int32_t>();
    initialFields = c.column<std::uint8_t>();
    if (initialStart.size() != initialPairs.size() + 1 || initialFields.size() != initialItems.size())
        throw MalformedSnapshot{};

    groupStart = c.column<std::uint32_t>();
    groupItems = c.column<std::int32_t>();
    familyLabelOffsets = c.column<std::uint64_t>();
    familyLabels = c.bytes();
    familyStart = c.column<std::uint32_t>();
    familyMembers = c.column<std::int32_t>();
    if (familyStart.size() != familyLabelOffsets.size()) throw MalformedSnapshot{};
    categoryNameOffsets = c.column<std::uint64_t>();
    categoryNames = c.bytes();
    categoryStart = c.column<std::uint32_t>();
    categoryItems = c.column<std::int32_t>();
    if (categoryStart.size() != categoryNameOffsets.size()) throw MalformedSnapshot{};
    keyedCommand = c.column<std::int32_t>();
    keyedItem = c.column<std::int32_t>();
    keyedFirst = c.column<std::int32_t>();
    if (keyedItem.size() != keyedCommand.size() || keyedFirst.size() != keyedCommand.size()) throw MalformedSnapshot{};
    commandOffsets = c.column<std::uint64_t>();
    commandBlob = c.bytes();
    // Trailing bytes, an empty group start column or an empty command offsets column mean the
    // sections do not match this reader.
    if (!c.atEnd() || groupStart.size() == 0 || commandOffsets.size() == 0) throw MalformedSnapshot{};
}

// For each word, a lower-bound binary search runs over the stored words, which must be ascending.
// A match decodes that word's target record into the map.
Synonyms Layout::synonymsOf(std::span<const NormalizedWord> words) const {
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
        // A word with no stored entry is skipped; lo equal to count means every stored word sorted
        // before it.
        if (lo == count || slice(synonymWords, synonymWordOffsets, lo) != word.text) continue;
        RecordReader r(slice(synonymTargets, synonymTargetOffsets, lo));
        const auto targetCount = r.value<std::uint32_t>();
        // Each target takes at least one byte, so a count above the remaining bytes is malformed;
        // this check also runs before the vector is sized.
        if (targetCount > r.remaining()) throw MalformedSnapshot{};
        std::vector<Synonyms::Target> targets(targetCount);
        for (Synonyms::Target& target : targets) {
            // The scope must be one of two cases.
            target.scope = enumCase<Synonyms::Target::Scope>(r.value<std::uint8_t>(), 2);
            target.words = r.texts();
            if (target.words.empty()) throw MalformedSnapshot{};
        }
        // When a word appears twice in `words`, try_emplace keeps its first entry.
        map.try_emplace(word.text, std::move(targets));
    }
    return Synonyms(std::move(map));
}

}  // namespace vexmoor::snapshotfile
