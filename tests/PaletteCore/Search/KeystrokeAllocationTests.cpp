// Counts heap allocations in this test program, so that the keystroke path
// can be shown to allocate nothing once its buffers have grown.

#include "PaletteCore/Search/SearchMatching.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that these pair with the malloc above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

}  // namespace
}  // namespace vexmoor
