#include "PaletteCore/Support/Checksum.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vexmoor {
namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ULL;

// Little-endian reads, so a value taken on one machine holds on another.
std::uint64_t read64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
}

std::uint32_t read32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
}

std::uint64_t round(std::uint64_t lane, std::uint64_t input) { return std::rotl(lane + input * prime2, 31) * prime1; }

std::uint64_t merge(std::uint64_t hash, std::uint64_t lane) { return (hash ^ round(0, lane)) * prime1 + prime4; }

// The whole 32-byte blocks from `p`; gives where the rest starts.
const char* addBlocks(std::uint64_t (&lanes)[4], const char* p, const char* end) {
    for (; end - p >= 32; p += 32)
        for (int i = 0; i < 4; ++i) lanes[i] = round(lanes[i], read64(p + 8 * i));
    return p;
}

}  // namespace

Checksum64::Checksum64() : lanes_{prime1 + prime2, prime2, 0, 0 - prime1} {}

void Checksum64::add(std::string_view bytes) {
    if (bytes.empty()) return;
    length_ += bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min<std::size_t>(blockSize - pendingSize_, bytes.size());
        std::memcpy(pending_ + pendingSize_, p, taken);
        pendingSize_ += taken;
        p += taken;
        if (pendingSize_ < blockSize) return;
        addBlocks(lanes_, pending_, pending_ + blockSize);
        pendingSize_ = 0;
    }
    p = addBlocks(lanes_, p, end);
    std::memcpy(pending_, p, static_cast<std::size_t>(end - p));
    pendingSize_ = static_cast<std::size_t>(end - p);
}

std::uint64_t Checksum64::value() const {
    std::uint64_t hash;
    if (length_ >= blockSize) {
        hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) hash = merge(hash, lane);
    } else {
        hash = prime5;
    }
    hash += length_;
    const char* p = pending_;
    const char* const end = p + pendingSize_;
    for (; end - p >= 8; p += 8) hash = std::rotl(hash ^ round(0, read64(p)), 27) * prime1 + prime4;
    if (end - p >= 4) {
        hash = std::rotl(hash ^ (read32(p) * prime1), 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) hash = std::rotl(hash ^ (static_cast<unsigned char>(*p) * prime5), 11) * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

std::uint64_t checksum64(std::string_view bytes) {
    Checksum64 sum;
    sum.add(bytes);
    return sum.value();
}

}  // namespace vexmoor
