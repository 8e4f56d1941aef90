#include "PaletteServices/MIDI/MIDIPacketLists.hpp"

#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <algorithm>
#include <string>

namespace vexmoor {

std::vector<MIDIPacketLists::ChunkRange> MIDIPacketLists::chunks(std::size_t byteCount, std::size_t chunkLength) {
    if (chunkLength == 0 || chunkLength > maximumChunkLength) {
        invariantFailed(Log("midi"), "midi chunk length out of range: " + std::to_string(chunkLength));
        chunkLength = std::clamp<std::size_t>(chunkLength, 1, maximumChunkLength);
    }
    std::vector<ChunkRange> ranges;
    ranges.reserve((byteCount + chunkLength - 1) / chunkLength);
    for (std::size_t lower = 0; lower < byteCount; lower += chunkLength)
        ranges.push_back({lower, std::min(byteCount, lower + chunkLength)});
    return ranges;
}

std::size_t MIDIPacketLists::listByteCount(std::size_t chunkLength) {
    const std::size_t size = listHeaderSize + (chunkLength + packetHeaderSize + 3) / 4 * 4;
    if (size > maximumListByteCount)
        invariantFailed(Log("midi"), "midi packet list too large: " + std::to_string(size));
    return size;
}

std::size_t MIDIPacketLists::bufferByteCount(std::size_t chunkLength) {
    return std::max(listByteCount(chunkLength), minimumBufferByteCount);
}

std::vector<std::size_t> MIDIPacketLists::bufferByteCounts(std::size_t byteCount) {
    std::vector<std::size_t> sizes;
    for (const auto& chunk : chunks(byteCount)) sizes.push_back(bufferByteCount(chunk.size()));
    return sizes;
}

}  // namespace vexmoor
