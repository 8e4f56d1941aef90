#pragma once

#include <cstddef>
#include <vector>

namespace vexmoor {

// How an outgoing frame is cut into packet lists of one packet each: the
// arithmetic of the platform's packet-list record, and the cutting that the
// ALSA backend also uses for its SysEx events.
namespace MIDIPacketLists {

// Largest packet-list buffer built.
inline constexpr std::size_t maximumListByteCount = 65536;
// Bytes before the first packet (the packet count).
inline constexpr std::size_t listHeaderSize = 4;
// Bytes before a packet's data: an 8-byte time stamp and a 2-byte length.
inline constexpr std::size_t packetHeaderSize = 10;
// Largest data length of one packet: what is left of the largest list,
// rounded down to a multiple of 4, and at most a packet's 16-bit length.
inline constexpr std::size_t maximumChunkLength = 65520;
// The smallest buffer handed out: the size of the platform's own
// packet-list record, which callers may assume.
inline constexpr std::size_t minimumBufferByteCount = 272;

static_assert(maximumChunkLength == (maximumListByteCount - listHeaderSize - packetHeaderSize) / 4 * 4);
static_assert(maximumChunkLength <= 65535);

// The half-open byte range [lowerBound, upperBound) of one chunk.
struct ChunkRange {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;

    std::size_t size() const { return upperBound - lowerBound; }
    friend bool operator==(const ChunkRange&, const ChunkRange&) = default;
};

// [0, L), [L, 2L), ... over [0, byteCount), the last one ending at
// byteCount; none for 0 bytes. L outside 1...maximumChunkLength is a
// programming error, and is then taken as the nearest allowed length.
std::vector<ChunkRange> chunks(std::size_t byteCount, std::size_t chunkLength = maximumChunkLength);

// The bytes of a list holding one packet of `chunkLength` bytes:
// 4 + (chunkLength + 10 rounded up to a multiple of 4). More than
// maximumListByteCount is a programming error.
std::size_t listByteCount(std::size_t chunkLength);

// The buffer allocated for that list: listByteCount, at least 272.
std::size_t bufferByteCount(std::size_t chunkLength);

// The buffer of every list one send of `byteCount` bytes builds, in order.
std::vector<std::size_t> bufferByteCounts(std::size_t byteCount);

}  // namespace MIDIPacketLists

}  // namespace vexmoor
