// The checksum tells a changed or damaged file from the one a value was
// taken of, whatever its length: the 32-byte blocks, the 8- and 4-byte
// steps and the last few bytes each count.

#include "PaletteCore/Support/Checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace vexmoor {
namespace {

std::string bytesOfLength(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

TEST(Checksum, EveryByteAndTheLengthCount) {
    std::set<std::uint64_t> sums;
    for (std::size_t length = 0; length <= 100; ++length) {
        SCOPED_TRACE(length);
        const std::string bytes = bytesOfLength(length);
        const std::uint64_t sum = checksum64(bytes);
        // Where the bytes sit in memory does not matter.
        std::string shifted = " " + bytes;
        EXPECT_EQ(checksum64(std::string_view(shifted).substr(1)), sum);
        // A file cut short never passes for the whole.
        EXPECT_TRUE(sums.insert(sum).second) << "the same as a shorter one";
        for (std::size_t at = 0; at < length; ++at)
            for (const char bit : {'\x01', '\x80'}) {
                std::string changed = bytes;
                changed[at] = static_cast<char>(changed[at] ^ bit);
                ASSERT_NE(checksum64(changed), sum) << "byte " << at;
            }
    }
}

}  // namespace
}  // namespace vexmoor
