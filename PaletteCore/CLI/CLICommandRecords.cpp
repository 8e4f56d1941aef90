#include "PaletteCore/CLI/CLICommandRecords.hpp"

#include "PaletteCore/CLI/CLILineFramer.hpp"

#include <utility>

namespace vexmoor {

CLIFindResult CLIFindResult::fittingOneLine() const {
    // A compact array is its elements joined by commas, so the size of every
    // prefix follows from the size of each row, encoded once.
    const auto encoder = CLILineFramer::makeEncoder();
    const std::size_t limit = maxEncodedBytes;
    std::size_t size = encoder.encode(CLIFindResult{.offline = offline}).size();
    std::size_t fitting = 0;
    for (const auto& item : items) {
        std::size_t row = 0;
        try {
            row = encoder.encode(item).size();
        } catch (const EncodingError&) {
            break;
        }
        size += row + (fitting > 0 ? 1 : 0);
        if (size > limit) break;
        ++fitting;
    }
    if (fitting == items.size()) return *this;
    return CLIFindResult{.items = std::vector<CLIFoundItem>(items.begin(), items.begin() + std::ptrdiff_t(fitting)),
                         .offline = offline};
}

}  // namespace vexmoor
