#include "PaletteServices/MIDI/MIDIPacketLists.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace vexmoor {
namespace {

TEST(MIDIPortConfigurationTest, EachVariantHasItsOwnNameAndIds) {
    EXPECT_EQ(MIDIPortConfiguration::production(AppVariant::release),
              (MIDIPortConfiguration{.name = "Vexmoor", .sourceUniqueID = 0x51760001, .destinationUniqueID = 0x51760002}));
    EXPECT_EQ(MIDIPortConfiguration::production(AppVariant::development),
              (MIDIPortConfiguration{
                  .name = "Vexmoor Dev", .sourceUniqueID = 0x5176D001, .destinationUniqueID = 0x5176D002}));
}

TEST(MIDITransportErrorTest, PrintsAsCaseAndPayloadAndMapsOnlyBusyPorts) {
    const struct {
        MIDITransportError error;
        const char* text;
        std::optional<PaletteErrorCode> code;
    } rows[] = {
        {MIDITransportError::coreMIDI("MIDIReceived", -50), R"(coreMIDI(operation: "MIDIReceived", status: -50))",
         std::nullopt},
        {MIDITransportError::posix("snd_seq_open", ENOENT), R"(coreMIDI(operation: "snd_seq_open", status: -2))",
         std::nullopt},
        {MIDITransportError::portsBusy(), "portsBusy", PaletteErrorCode::portsBusy},
        {MIDITransportError::closed(), "closed", std::nullopt},
    };
    std::unordered_set<MIDITransportError> distinct;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.error.description(), row.text);
        EXPECT_EQ(row.error.paletteErrorCode(), row.code);
        distinct.insert(row.error);
    }
    EXPECT_EQ(distinct.size(), std::size(rows));
    EXPECT_NE(MIDITransportError::coreMIDI("bind", -98), MIDITransportError::coreMIDI("bind", -13));
}

TEST(MIDIPacketListsTest, ChunksCoverTheBytesInOrder) {
    using Range = MIDIPacketLists::ChunkRange;
    const struct {
        const char* name;
        std::size_t byteCount;
        std::size_t chunkLength;
        std::vector<Range> ranges;
    } rows[] = {
        {"no bytes, no chunk", 0, 65520, {}},
        {"one byte", 1, 65520, {{0, 1}}},
        {"exactly one full chunk", 65520, 65520, {{0, 65520}}},
        {"one byte more makes a second chunk", 65521, 65520, {{0, 65520}, {65520, 65521}}},
        {"the last chunk is shortened", 7, 3, {{0, 3}, {3, 6}, {6, 7}}},
        {"chunks of one byte", 2, 1, {{0, 1}, {1, 2}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MIDIPacketLists::chunks(row.byteCount, row.chunkLength), row.ranges);
    }
}

TEST(MIDIPacketListsTest, ListBuffersAreSizedToTheirChunk) {
    const struct {
        const char* name;
        std::size_t byteCount;
        std::vector<std::size_t> buffers;
    } rows[] = {
        {"an empty array sends nothing", 0, {}},
        {"a full chunk fills the largest list", 65520, {65536}},
        {"one byte more: a second list of the smallest size", 65521, {65536, 272}},
        {"a short frame still gets the smallest buffer", 3, {272}},
        {"258 bytes need exactly the smallest buffer", 258, {272}},
        {"259 bytes need four bytes more", 259, {276}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MIDIPacketLists::bufferByteCounts(row.byteCount), row.buffers);
    }
    EXPECT_EQ(MIDIPacketLists::listByteCount(1), 16u);
}

TEST(MIDIPacketListsTest, ChunkLengthsOutsideOneToTheMaximumAreProgrammingErrors) {
    EXPECT_THROW(MIDIPacketLists::chunks(10, 0), std::logic_error);
    EXPECT_THROW(MIDIPacketLists::chunks(10, MIDIPacketLists::maximumChunkLength + 1), std::logic_error);
    EXPECT_THROW(MIDIPacketLists::listByteCount(MIDIPacketLists::maximumChunkLength + 3), std::logic_error);
}

}  // namespace
}  // namespace vexmoor
