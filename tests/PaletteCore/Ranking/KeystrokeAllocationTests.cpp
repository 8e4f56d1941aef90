// Counts heap allocations in this test program, so that the keystroke path
// can be shown to allocate nothing once its buffers have grown, and makes
// them fail on demand. Every form of new and delete that the library offers
// is replaced, so no block is freed by a function other than its own.

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchMatching.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<bool> failing{false};

void* allocate(std::size_t size) noexcept {
    if (failing.load(std::memory_order_relaxed)) return nullptr;
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// GCC cannot see that these pair with the malloc above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vexmoor {
namespace {

SearchItem cmd(std::string category, std::string name) {
    return SearchItem::command(Command::make(0, {category, name}, name, {}), {}, {});
}

TEST(KeystrokeAllocationTest, TypingAllocatesNothingAfterWarmUp) {
    std::vector<SearchItem> items = {
        cmd("Project", "Add Track"),        cmd("Project", "Add Audio Track"),
        cmd("Edit", "Select All"),          cmd("Edit", "Undo"),
        cmd("MIDI", "Quantize Notes"),      cmd("Edit", "Set Level 1"),
        cmd("Edit", "Set Level 2"),         cmd("Edit", "Set Level 3"),
        cmd("Devices", "Open MixWindow"),   cmd("Transport", "Nudge +1 Frame"),
        cmd("Transport", "Nudge -1 Frame"),
    };
    items.push_back(SearchItem{.ref = ItemRef::plugin("ABC"),
                               .kind = SearchItem::Kind::plugin(false),
                               .title = "Room Reverb",
                               .vendor = "Maker",
                               .subCategories = {"Fx", "Reverb"}});
    const SearchIndex index(std::move(items), Synonyms::standard());

    // Every prefix of each text, as typed; synonyms, phrases, numbers,
    // families and fewer words than before all come by.
    std::vector<std::string> keystrokes;
    for (const std::string text : {"add track 3", "quant verb sel", "set level x", "mixw", "de la pista", "at"})
        for (std::size_t n = 0; n <= text.size(); ++n) keystrokes.push_back(text.substr(0, n));

    PreparedQuery query;
    Matcher matcher;
    std::vector<TextMatch> matches;
    std::vector<UTF16Range> ranges;
    const auto typeAll = [&] {
        for (const std::string& text : keystrokes) {
            index.prepare(text, query);
            index.match(query, SearchScope::all(), matcher, matches);
            for (const TextMatch& m : matches) index.highlights(m.item, query, matcher, ranges);
        }
    };
    // Spare buffers change hands between passes; their capacities only grow.
    for (int pass = 0; pass < 3; ++pass) typeAll();

    allocations = 0;
    counting = true;
    typeAll();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    // The count does see allocations: a fresh query makes its tables.
    counting = true;
    const PreparedQuery fresh = index.prepare("add");
    counting = false;
    EXPECT_GT(allocations.load(), 0);
}

// The allocations `body` makes.
long allocationsOf(const std::function<void()>& body) {
    allocations = 0;
    counting = true;
    body();
    counting = false;
    return allocations.load();
}

// The whole keystroke of the palette: ranking with learning, query memory,
// favorites, families and highlights, also for text that is not ASCII.
TEST(KeystrokeAllocationTest, RankingAllocatesNothingAfterWarmUp) {
    std::vector<SearchItem> items = {
        cmd("Project", "Add Track"),        cmd("Project", "Add Audio Track"),
        cmd("Project", "Pista de audio"),   cmd("MIDI", "Quantize Notes"),
        cmd("Edit", "Set Level 1"),         cmd("Edit", "Set Level 2"),
        cmd("Edit", "Set Level 3"),         cmd("Devices", "Open MixWindow"),
        cmd("Edit", "B\u00e4sse anheben"),  cmd("Edit", "\u30c8\u30e9\u30c3\u30af\u3092\u8ffd\u52a0"),
        cmd("Transport", "Nudge +1 Frame"), cmd("Transport", "Nudge -1 Frame"),
    };
    items.push_back(SearchItem{.ref = ItemRef::plugin("ABC"),
                               .kind = SearchItem::Kind::plugin(false),
                               .title = "Room Reverb",
                               .vendor = "Maker",
                               .subCategories = {"Fx", "Reverb"}});
    auto index = std::make_shared<const SearchIndex>(std::move(items), Synonyms::standard());

    // Picks after typing: query memory for an ASCII and a non-ASCII query.
    std::vector<UsageEvent> events;
    const Date start = *dateFromSecondsSince1970(1718000000);
    const auto pick = [&](std::size_t item, std::string query) {
        events.push_back(UsageEvent{.seq = static_cast<std::int64_t>(events.size() + 1),
                                    .t = start + std::chrono::seconds(events.size() * 20),
                                    .item = index->items()[item].ref,
                                    .ctx = {SelectionKind::audio, WindowKind::project},
                                    .query = std::move(query)});
    };
    for (int i = 0; i < 3; ++i) {
        pick(1, "add au");
        pick(8, "B\u00e4s");
        pick(9, "\u30c8\u30e9");
    }
    pick(5, "set le");
    const Ranker ranker(index, RankingContext{.selection = SelectionKind::audio, .window = WindowKind::project},
                        std::make_shared<const LearningModel>(events), {index->items()[3].ref}, Availability::unknown(),
                        events.back().t, ContextRules::standard(), StaticPriors::standard(),
                        ColdStartTable::standard());

    std::vector<std::string> keystrokes;
    for (const std::string text : {"add audio", "set level 2", "quant", "B\u00e4sse", "\u30c8\u30e9\u30c3\u30af",
                                   "pista de", "mixw", "nudge +1"})
        for (std::size_t n = 0; n <= text.size(); ++n) keystrokes.push_back(text.substr(0, n));
    std::vector<RankedResult> rows;
    std::size_t shown = 0;
    const auto typeAll = [&] {
        for (const std::string& text : keystrokes) {
            ranker.rank(text, SearchScope::all(), 50, rows);
            shown += rows.size();
            ranker.rank(text, SearchScope::fxPlugins(), 50, rows);
        }
    };
    for (int pass = 0; pass < 3; ++pass) typeAll();
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(allocationsOf(typeAll), 0);
}

// Keys are hashed for every lookup of a ranking: texts that are already
// composed, the usual case, hash as they are.
TEST(KeystrokeAllocationTest, HashingComposedTextsAllocatesNothing) {
    const std::string composed =
        "Caf\u00e9 \u00dcbersicht \u30c8\u30e9\u30c3\u30af \U0001F3B9 \u05e9\u05dc\u05d5\u05dd";
    const ItemRef command = ItemRef::command("\u00c9dition", composed);
    const ItemRef plugin = ItemRef::plugin("Pl\u00fcg");
    const KeyStroke stroke(KeyModifiers::command(), "\u00c5");
    const JSONValue json = JSONValue::object({{"\u00e9", JSONValue::array({composed})}});
    std::size_t sink = 0;
    EXPECT_EQ(allocationsOf([&] {
                  sink += unicode::hash(composed);
                  sink += std::hash<ItemRef>{}(command);
                  sink += std::hash<ItemRef>{}(plugin);
                  sink += std::hash<KeyStroke>{}(stroke);
                  sink += std::hash<JSONValue>{}(json);
              }),
              0);
    EXPECT_NE(sink, 0u);
    // Hashes still meet for canonically equivalent texts.
    EXPECT_EQ(unicode::hash("Cafe\u0301"), unicode::hash("Caf\u00e9"));
    EXPECT_EQ(unicode::hash("\xff"), unicode::hash("\ufffd"));
    EXPECT_GT(allocationsOf([] { unicode::hash("Cafe\u0301"); }), 0);
}

// A decomposed text is composed first; when memory runs out there, the
// hash fails like any allocation instead of ending the program.
TEST(KeystrokeAllocationTest, HashingReportsAFailedAllocation) {
    const ItemRef command = ItemRef::command("Edit", "Cafe\u0301");
    const KeyStroke stroke = KeyStroke::verbatim(KeyModifiers::command(), "A\u030a");
    const JSONValue json("Cafe\u0301");
    const std::vector<std::function<void()>> hashes = {
        [&] { std::hash<ItemRef>{}(command); },
        [&] { std::hash<CommandKey>{}(*command.commandKey()); },
        [&] { std::hash<KeyStroke>{}(stroke); },
        [&] { std::hash<JSONValue>{}(json); },
    };
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        SCOPED_TRACE(i);
        failing = true;
        bool threw = false;
        try {
            hashes[i]();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        failing = false;
        EXPECT_TRUE(threw);
    }
}

}  // namespace
}  // namespace vexmoor
