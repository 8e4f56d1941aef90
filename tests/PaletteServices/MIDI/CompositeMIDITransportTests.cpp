#include "PaletteServices/MIDI/CompositeMIDITransport.hpp"

#include "MIDITestSupport.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/MIDI/MIDITransportFactory.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace vexmoor {
namespace {

using test::BridgePeer;
using test::Bytes;
using test::pollUntil;
using test::sysex;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CompositeMIDITransportTest : public ::testing::Test {
protected:
    // Two bridges stand in for the bridge and the sequencer's ports.
    std::unique_ptr<CompositeMIDITransport> makeComposite() {
        auto one = std::make_unique<MIDISocketBridge>(firstPath);
        auto two = std::make_unique<MIDISocketBridge>(secondPath);
        first = one.get();
        second = two.get();
        std::vector<std::unique_ptr<MIDITransport>> parts;
        parts.push_back(std::move(one));
        parts.push_back(std::move(two));
        return std::make_unique<CompositeMIDITransport>(std::move(parts));
    }

    test::ShortTempDir folder;
    fs::path firstPath = folder / "one.sock";
    fs::path secondPath = folder / "two.sock";
    MIDISocketBridge* first = nullptr;
    MIDISocketBridge* second = nullptr;
    test::FrameCollector collector;
};

TEST_F(CompositeMIDITransportTest, SendsThroughEveryPartAndHearsFromEach) {
    auto transport = makeComposite();
    transport->open(collector.handler());
    BridgePeer onFirst(firstPath);
    BridgePeer onSecond(secondPath);
    ASSERT_TRUE(pollUntil([&] { return first->peerCount() == 1 && second->peerCount() == 1; }, 10s));

    const Bytes frame = sysex(100, 1);
    transport->send(frame);
    EXPECT_EQ(onFirst.read(frame.size()), frame);
    EXPECT_EQ(onSecond.read(frame.size()), frame);

    onFirst.write(Bytes{0xF0, 0x01, 0xF7});
    ASSERT_EQ(collector.waitFor(1).size(), 1u);
    onSecond.write(Bytes{0xF0, 0x02, 0x90, 0xF0, 0x03, 0xF7});
    EXPECT_EQ(collector.waitFor(2), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}, {0xF0, 0x03, 0xF7}}));
    EXPECT_TRUE(pollUntil([&] { return transport->droppedFrameCount() == 1; }, 10s));

    transport->close();
    transport->close();
    EXPECT_FALSE(fs::exists(fs::symlink_status(firstPath)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(secondPath)));
    EXPECT_THROW(transport->send(frame), MIDITransportError);
}

TEST_F(CompositeMIDITransportTest, APartThatCannotOpenLeavesNothingOpen) {
    MIDISocketBridge holder(secondPath);
    holder.open([](MIDIFrame) {});
    auto transport = makeComposite();
    try {
        transport->open(collector.handler());
        ADD_FAILURE() << "opened";
    } catch (const MIDITransportError& error) {
        EXPECT_EQ(error, MIDITransportError::portsBusy());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(firstPath)));
    EXPECT_TRUE(fs::is_socket(secondPath));
}

TEST_F(CompositeMIDITransportTest, ClosingFromEitherPartsCallbackIsRefusedAndClosesNothing) {
    auto transport = makeComposite();
    std::atomic<int> refused{0};
    transport->open([&](MIDIFrame frame) {
        try {
            transport->close();
        } catch (const std::logic_error&) {
            ++refused;
        }
        transport->send(frame);
    });
    BridgePeer onFirst(firstPath);
    BridgePeer onSecond(secondPath);
    ASSERT_TRUE(pollUntil([&] { return first->peerCount() == 1 && second->peerCount() == 1; }, 10s));

    // The second part's callback tries to close both: the first must stay.
    const Bytes frame = {0xF0, 0x05, 0xF7};
    onSecond.write(frame);
    EXPECT_EQ(onFirst.read(frame.size()), frame);
    EXPECT_EQ(onSecond.read(frame.size()), frame);
    EXPECT_EQ(refused, 1);
}

TEST(MIDITransportFactoryTest, TheEnginesPortsListenInTheDataFolder) {
    test::TempHome home;
    const auto paths = AppPaths::standard(AppVariant::development);
    paths.createRoot();
    test::FrameCollector collector;
    auto transport = makeMIDITransport(MIDIPortConfiguration::production(AppVariant::development), paths);
    transport->open(collector.handler());

    BridgePeer peer(paths.root / "midi.sock");
    peer.write(Bytes{0xF0, 0x7D, 0xF7});
    EXPECT_EQ(collector.waitFor(1), (std::vector<Bytes>{{0xF0, 0x7D, 0xF7}}));
    transport->close();
}

}  // namespace
}  // namespace vexmoor
