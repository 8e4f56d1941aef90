#include "PaletteServices/MIDI/SysExAssembler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vexmoor {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Row {
    const char* name;
    std::size_t maximumLength;
    std::vector<Bytes> packets;  // fed one after another
    std::vector<Bytes> frames;
    std::size_t discarded;
};

TEST(SysExAssemblerTest, CutsFramesAsTheByteTableSays) {
    constexpr std::size_t standard = SysExAssembler::defaultMaximumLength;
    const std::vector<Row> rows = {
        {"a frame split over three packets", standard, {{0xF0, 0x01}, {0x02}, {0xF7}}, {{0xF0, 0x01, 0x02, 0xF7}}, 0},
        {"a clock byte inside is skipped", standard, {{0xF0, 0x01, 0xF8, 0x02, 0xF7}}, {{0xF0, 0x01, 0x02, 0xF7}}, 0},
        {"every real-time byte is skipped", standard, {{0xF0, 0xFA, 0x01, 0xFE, 0xFF, 0xF7}}, {{0xF0, 0x01, 0xF7}}, 0},
        {"a new F0 restarts and counts one discard", standard, {{0xF0, 0x01, 0xF0, 0x02, 0xF7}}, {{0xF0, 0x02, 0xF7}},
         1},
        {"a note-on aborts; its data and the F7 are ignored", standard, {{0xF0, 0x01, 0x90, 0x02, 0xF7}}, {}, 1},
        {"F1-F6 abort like channel status", standard, {{0xF0, 0x01, 0xF3, 0x02, 0xF7}}, {}, 1},
        {"the limit holds exactly F0 01 02 F7", 4, {{0xF0, 0x01, 0x02, 0xF7}}, {{0xF0, 0x01, 0x02, 0xF7}}, 0},
        {"one data byte over the limit drops the frame", 4, {{0xF0, 0x01, 0x02, 0x03, 0xF7}}, {}, 1},
        {"the smallest limit takes only F0 F7", 2, {{0xF0, 0xF7, 0xF0, 0x01, 0xF7}}, {{0xF0, 0xF7}}, 1},
        {"two frames in one packet, in order", standard, {{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}},
         {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}, 0},
        {"running traffic outside frames is ignored", standard,
         {{0x90, 0x3C, 0x64, 0xF7, 0x01, 0xF8}, {0xF0, 0x05, 0xF7}, {0xB0, 0x07, 0x7F}},
         {{0xF0, 0x05, 0xF7}}, 0},
        {"after an abort the next frame comes through", standard, {{0xF0, 0x01, 0x80}, {0xF0, 0x03, 0xF7}},
         {{0xF0, 0x03, 0xF7}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SysExAssembler assembler(row.maximumLength);
        std::vector<Bytes> frames;
        for (const auto& packet : row.packets)
            for (auto& frame : assembler.consume(packet)) frames.push_back(std::move(frame));
        EXPECT_EQ(frames, row.frames);
        EXPECT_EQ(assembler.discardedCount(), row.discarded);
        EXPECT_FALSE(assembler.isReceiving());
    }
}

TEST(SysExAssemblerTest, TheLimitIsCountedAcrossPacketsAndReached) {
    // A frame of exactly the limit, fed in uneven pieces, and one byte more.
    for (const std::size_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        SysExAssembler assembler;
        Bytes frame(SysExAssembler::defaultMaximumLength + extra, 0x55);
        frame.front() = 0xF0;
        frame.back() = 0xF7;
        std::vector<Bytes> frames;
        for (std::size_t at = 0; at < frame.size(); at += 1000) {
            const auto piece = std::span(frame).subspan(at, std::min<std::size_t>(1000, frame.size() - at));
            for (auto& done : assembler.consume(piece)) frames.push_back(std::move(done));
        }
        const std::vector<Bytes> expected = extra == 0 ? std::vector<Bytes>{frame} : std::vector<Bytes>{};
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(assembler.discardedCount(), extra);
    }
}

TEST(SysExAssemblerTest, OneByteAtATimeReturnsTheFrameOnItsF7) {
    SysExAssembler assembler;
    EXPECT_FALSE(assembler.consume(0xF0));
    EXPECT_TRUE(assembler.isReceiving());
    EXPECT_FALSE(assembler.consume(0x10));
    EXPECT_EQ(assembler.consume(0xF7), (Bytes{0xF0, 0x10, 0xF7}));
    EXPECT_FALSE(assembler.consume(0xF7));
}

TEST(SysExAssemblerTest, DroppingTheFrameInProgressCountsOnlyAFrameUnderWay) {
    SysExAssembler assembler;
    assembler.dropFrameInProgress();
    EXPECT_EQ(assembler.discardedCount(), 0u);
    assembler.consume(Bytes{0xF0, 0x01});
    assembler.dropFrameInProgress();
    EXPECT_EQ(assembler.discardedCount(), 1u);
    // The rest of the lost frame is no frame of its own.
    EXPECT_TRUE(assembler.consume(Bytes{0x02, 0xF7}).empty());
}

TEST(SysExAssemblerTest, ALimitBelowTwoIsAProgrammingError) {
    EXPECT_THROW(SysExAssembler(1), std::logic_error);
}

}  // namespace
}  // namespace vexmoor
