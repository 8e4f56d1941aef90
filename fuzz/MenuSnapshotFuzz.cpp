// Two menu snapshot files, any bytes, cut at the first NUL: what a user may
// hand to the tool's diff. Reading never fails; what was read writes the
// text that reads back as itself; the changes name each path once, in
// order, and read the same from either side.

#include "FuzzSupport.hpp"

#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Diagnostics/MenuSnapshot.hpp"

#include <cstddef>
#include <vector>

using namespace vexmoor;

namespace {

void readsBack(const MenuSnapshot& snapshot) {
    fuzz::require(MenuSnapshot::fromText(snapshot.text()) == snapshot, "a snapshot reads back as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const std::size_t cut = std::min(text.find('\0'), text.size());
    const MenuSnapshot older = MenuSnapshot::fromText(text.substr(0, cut));
    const MenuSnapshot newer = MenuSnapshot::fromText(cut < text.size() ? text.substr(cut + 1) : std::string_view());
    readsBack(older);
    readsBack(newer);

    fuzz::require(MenuSnapshot::changes(older, older).empty(), "a snapshot has no changes against itself");
    const std::vector<MenuStateChange> forward = MenuSnapshot::changes(older, newer);
    const std::vector<MenuStateChange> backward = MenuSnapshot::changes(newer, older);
    fuzz::require(forward.size() == backward.size(), "the changes are the same both ways");
    for (std::size_t i = 0; i < forward.size(); ++i) {
        const MenuStateChange& change = forward[i];
        fuzz::require(change.before || change.after, "a change has a side");
        fuzz::require(change.before != change.after, "a change changes something");
        if (i > 0) fuzz::require(unicode::less(forward[i - 1].path, change.path), "changes ascend, each path once");
        // Each side spells a path its own way; canonically they are one.
        fuzz::require(unicode::compare(backward[i].path, change.path) == 0 && backward[i].before == change.after &&
                          backward[i].after == change.before,
                      "the changes are the same both ways");
    }
    return 0;
}
