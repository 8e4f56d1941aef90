// The checksum tells a changed or damaged file from the one a value was
// taken of, whatever its length: the 32-byte blocks, the 8- and 4-byte
// steps and the last few bytes each count.

#include "PaletteCore/Support/Checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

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

// A file summed as it is read gives the value of its bytes taken whole,
// wherever the pieces end: inside a block, on its edge, in the tail.
TEST(Checksum, PiecesSumAsTheWhole) {
    const std::string bytes = bytesOfLength(300);
    for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                     std::size_t{100}, std::size_t{300}}) {
        const std::string_view whole = std::string_view(bytes).substr(0, length);
        for (std::size_t piece = 1; piece <= 70; ++piece) {
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(piece));
            Checksum64 sum;
            sum.add({});
            for (std::size_t at = 0; at < length; at += piece) sum.add(whole.substr(at, piece));
            EXPECT_EQ(sum.value(), checksum64(whole));
        }
    }
}

}  // namespace
}  // namespace vexmoor
