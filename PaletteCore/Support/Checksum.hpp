#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexmoor {

// A 64-bit checksum of some bytes, to tell whether a file changed or was
// damaged since a value was taken: four lanes of multiply and rotate over
// 32-byte blocks, at memory speed. Not for anything an attacker chooses.
std::uint64_t checksum64(std::string_view bytes);

// The same checksum of bytes given in pieces, so that a file can be summed
// as it is read: the value is checksum64 of all the pieces joined.
class Checksum64 {
public:
    Checksum64();
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    static constexpr std::size_t blockSize = 32;
    std::uint64_t lanes_[4];
    char pending_[blockSize];  // the start of a block not yet complete
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace vexmoor
