#include "PaletteServices/MIDI/MIDISocketBridge.hpp"

#include "MIDITestSupport.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace vexmoor {
namespace {

using test::BridgePeer;
using test::Bytes;
using test::pollUntil;
using test::sysex;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

MIDITransportError openError(MIDITransport& transport) {
    try {
        transport.open([](MIDIFrame) {});
    } catch (const MIDITransportError& error) {
        return error;
    }
    throw std::runtime_error("opened");
}

MIDITransportError sendError(MIDITransport& transport, const Bytes& frame) {
    try {
        transport.send(frame);
    } catch (const MIDITransportError& error) {
        return error;
    }
    throw std::runtime_error("sent");
}

// A frame that says which peer sent it and its number.
Bytes numberedFrame(std::uint8_t peer, std::size_t index, std::size_t length) {
    Bytes frame = sysex(std::max<std::size_t>(length, 6), static_cast<std::uint8_t>(index));
    frame[1] = peer;
    frame[2] = static_cast<std::uint8_t>(index >> 7 & 0x7F);
    frame[3] = static_cast<std::uint8_t>(index & 0x7F);
    return frame;
}

std::size_t numberOf(const Bytes& frame) { return std::size_t{frame[2]} << 7 | frame[3]; }

class MIDISocketBridgeTest : public ::testing::Test {
protected:
    test::ShortTempDir folder;
    fs::path socketPath = folder / "midi.sock";
    test::FrameCollector collector;
};

TEST_F(MIDISocketBridgeTest, AFrameSplitAcrossWritesArrivesWholeAndPeersNeverMix) {
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    BridgePeer first(socketPath);
    BridgePeer second(socketPath);

    first.write(Bytes{0x90, 0x3C, 0x64, 0xF0, 0x0A, 0x0A});
    second.write(Bytes{0xF0, 0x0B, 0xF8, 0x0B, 0xF7});
    // The first peer wrote before the second, so its half frame has been
    // read by the time the second's frame is delivered.
    ASSERT_EQ(collector.waitFor(1), (std::vector<Bytes>{{0xF0, 0x0B, 0x0B, 0xF7}}));
    first.write(Bytes{0x0A, 0xF7});

    EXPECT_EQ(collector.waitFor(2), (std::vector<Bytes>{{0xF0, 0x0B, 0x0B, 0xF7}, {0xF0, 0x0A, 0x0A, 0x0A, 0xF7}}));
    EXPECT_EQ(bridge.droppedFrameCount(), 0u);
}

TEST_F(MIDISocketBridgeTest, TwoPeersSendingAtOnceKeepEveryFrameWholeAndInOrder) {
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    constexpr std::size_t framesPerPeer = 200;

    const auto writeAll = [&](std::uint8_t peerNumber) {
        BridgePeer peer(socketPath);
        std::mt19937 random(peerNumber);
        Bytes stream;
        for (std::size_t i = 0; i < framesPerPeer; ++i) {
            const auto frame = numberedFrame(peerNumber, i, 6 + random() % 3000);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t piece = std::min<std::size_t>(1 + random() % 700, stream.size() - at);
            peer.write(std::span(stream).subspan(at, piece));
            at += piece;
        }
        // Stay connected until everything was read.
        peer.read(1, 30s);
    };
    std::thread one(writeAll, 1);
    std::thread two(writeAll, 2);
    const auto frames = collector.waitFor(2 * framesPerPeer, 30s);
    bridge.close();
    one.join();
    two.join();

    ASSERT_EQ(frames.size(), 2 * framesPerPeer);
    std::size_t next[3] = {0, 0, 0};
    for (const auto& frame : frames) {
        const std::uint8_t peer = frame[1];
        ASSERT_TRUE(peer == 1 || peer == 2);
        const std::size_t index = numberOf(frame);
        EXPECT_EQ(index, next[peer]++);
        EXPECT_EQ(frame, numberedFrame(peer, index, frame.size()));
    }
    EXPECT_EQ(bridge.droppedFrameCount(), 0u);
}

TEST_F(MIDISocketBridgeTest, OutgoingFramesReachEveryPeerAndAnEmptyArraySendsNothing) {
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    BridgePeer first(socketPath);
    BridgePeer second(socketPath);
    ASSERT_TRUE(pollUntil([&] { return bridge.peerCount() == 2; }, 10s));

    const Bytes large = sysex(65536, 3);
    const Bytes small = {0xF0, 0x01, 0xF7};
    bridge.send(Bytes{});
    bridge.send(large);
    bridge.send(small);

    Bytes expected = large;
    expected.insert(expected.end(), small.begin(), small.end());
    EXPECT_EQ(first.read(expected.size()), expected);
    EXPECT_EQ(second.read(expected.size()), expected);
    EXPECT_TRUE(first.read(1, 20ms).empty());
}

TEST_F(MIDISocketBridgeTest, APeerThatStopsReadingMissesWholeFramesWithoutHoldingUpTheOthers) {
    MIDISocketBridge bridge(socketPath, 64 * 1024);
    bridge.open(collector.handler());
    BridgePeer stalled(socketPath);
    BridgePeer reader(socketPath);
    ASSERT_TRUE(pollUntil([&] { return bridge.peerCount() == 2; }, 10s));

    // Far more than the stalled peer's socket and buffer hold.
    constexpr std::size_t frameCount = 600;
    for (std::size_t i = 0; i < frameCount; ++i) {
        const auto frame = numberedFrame(0, i, 4096);
        bridge.send(frame);
        ASSERT_EQ(reader.read(frame.size()), frame) << "frame " << i;
    }
    EXPECT_GT(bridge.droppedOutgoingFrameCount(), 0u);

    // What the stalled peer finally reads is whole frames, in order.
    SysExAssembler assembler;
    const auto frames = assembler.consume(stalled.read(frameCount * 4096, 1s));
    EXPECT_EQ(assembler.discardedCount(), 0u);
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(frames.size(), frameCount);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], numberedFrame(0, i, 4096));
}

TEST_F(MIDISocketBridgeTest, ALiveBridgeAtThePathMakesThePortsBusy) {
    MIDISocketBridge first(socketPath);
    first.open(collector.handler());
    MIDISocketBridge second(socketPath);
    EXPECT_EQ(openError(second), MIDITransportError::portsBusy());

    // The first one still serves its peers.
    BridgePeer peer(socketPath);
    peer.write(sysex(10));
    EXPECT_EQ(collector.waitFor(1).size(), 1u);

    first.close();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
    MIDISocketBridge third(socketPath);
    EXPECT_NO_THROW(third.open([](MIDIFrame) {}));
}

TEST_F(MIDISocketBridgeTest, AStaleSocketFileIsReplacedButNothingElseIs) {
    test::leaveStaleSocket(socketPath);
    ASSERT_TRUE(fs::is_socket(socketPath));
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    BridgePeer peer(socketPath);
    peer.write(sysex(4));
    EXPECT_EQ(collector.waitFor(1).size(), 1u);

    const auto document = folder / "notes.txt";
    std::ofstream(document) << "keep me";
    MIDISocketBridge onAFile(document);
    EXPECT_EQ(openError(onAFile), MIDITransportError::posix("bind", EADDRINUSE));
    EXPECT_TRUE(fs::is_regular_file(document));
    EXPECT_EQ(fs::file_size(document), 7u);
}

// Beside a control socket of 122 bytes the bridge's path is 119 bytes,
// more than an address holds: it is bound through its folder, a stale file
// there replaced, and the file goes with the bridge.
TEST_F(MIDISocketBridgeTest, APathLongerThanAnAddressHoldsIsServed) {
    for (const std::size_t bytes : {std::size_t{119}, std::size_t{4000}}) {
        SCOPED_TRACE(bytes);
        const auto path = test::pathOfLength(folder / std::to_string(bytes), "midi.sock", bytes);
        fs::create_directories(path.parent_path());
        test::leaveStaleSocket(path);
        test::FrameCollector frames;
        MIDISocketBridge bridge(path);
        bridge.open(frames.handler());
        BridgePeer peer(path);
        peer.write(sysex(5));
        EXPECT_EQ(frames.waitFor(1).size(), 1u);
        ASSERT_TRUE(pollUntil([&] { return bridge.peerCount() == 1; }, 10s));
        bridge.send(sysex(6));
        EXPECT_EQ(peer.read(6, 10s), sysex(6));
        bridge.close();
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    }
}

TEST_F(MIDISocketBridgeTest, UnusablePathsNameTheFailingCall) {
    const struct {
        const char* name;
        fs::path path;
        MIDITransportError error;
    } rows[] = {
        {"a path the address cannot hold", folder / std::string(120, 'a'),
         MIDITransportError::posix("sockaddr_un", ENAMETOOLONG)},
        {"a folder that does not exist", folder / "missing" / "midi.sock", MIDITransportError::posix("open", ENOENT)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MIDISocketBridge bridge(row.path);
        EXPECT_EQ(openError(bridge), row.error);
        EXPECT_EQ(sendError(bridge, sysex(4)), MIDITransportError::closed());
    }
}

TEST_F(MIDISocketBridgeTest, TheSocketIsPrivateAndGoesWithTheBridge) {
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    struct stat status {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    BridgePeer peer(socketPath);
    ASSERT_TRUE(pollUntil([&] { return bridge.peerCount() == 1; }, 10s));

    bridge.close();
    EXPECT_TRUE(peer.waitForEnd());
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));
}

TEST_F(MIDISocketBridgeTest, ClosingTwiceIsHarmlessAndNothingSendsAfterwards) {
    MIDISocketBridge bridge(socketPath);
    EXPECT_EQ(sendError(bridge, sysex(4)), MIDITransportError::closed());
    bridge.open(collector.handler());
    bridge.close();
    bridge.close();
    EXPECT_EQ(sendError(bridge, sysex(4)), MIDITransportError::closed());
    EXPECT_EQ(sendError(bridge, Bytes{}), MIDITransportError::closed());
    EXPECT_EQ(openError(bridge), MIDITransportError::closed());
}

TEST_F(MIDISocketBridgeTest, NoCallbackRunsOnceCloseHasReturned) {
    std::atomic<bool> closeReturned{false};
    std::atomic<int> delivered{0};
    std::atomic<int> late{0};
    MIDISocketBridge bridge(socketPath);
    bridge.open([&](MIDIFrame) {
        if (closeReturned) ++late;
        ++delivered;
        std::this_thread::sleep_for(1ms);
    });
    BridgePeer peer(socketPath);
    Bytes flood;
    for (int i = 0; i < 2000; ++i) flood.insert(flood.end(), {0xF0, 0x01, 0xF7});
    peer.write(flood);
    ASSERT_TRUE(pollUntil([&] { return delivered > 5; }, 10s));

    bridge.close();
    closeReturned = true;
    const int atClose = delivered;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(delivered, atClose);
    EXPECT_LT(atClose, 2000);
}

TEST_F(MIDISocketBridgeTest, TheCallbackMaySendButNotClose) {
    std::atomic<int> refused{0};
    MIDISocketBridge bridge(socketPath);
    bridge.open([&](MIDIFrame frame) {
        try {
            bridge.close();
        } catch (const std::logic_error&) {
            ++refused;
        }
        bridge.send(frame);
    });
    BridgePeer peer(socketPath);
    const Bytes frame = sysex(300, 9);
    peer.write(frame);
    EXPECT_EQ(peer.read(frame.size()), frame);
    EXPECT_EQ(refused, 1);
    EXPECT_NO_THROW(bridge.send(frame));
}

TEST_F(MIDISocketBridgeTest, DroppedFramesAreCountedAcrossPeers) {
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    BridgePeer aborting(socketPath);
    aborting.write(Bytes{0xF0, 0x01, 0x90, 0x3C, 0x64, 0xF0, 0x02, 0xF7});
    ASSERT_EQ(collector.waitFor(1).size(), 1u);
    {
        BridgePeer leaving(socketPath);
        leaving.write(Bytes{0xF0, 0x01, 0x02});
    }
    EXPECT_TRUE(pollUntil([&] { return bridge.droppedFrameCount() == 2; }, 10s));
    EXPECT_EQ(collector.frames(), (std::vector<Bytes>{{0xF0, 0x02, 0xF7}}));
}

TEST_F(MIDISocketBridgeTest, APeerOfAnotherUserIsShutOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    MIDISocketBridge bridge(socketPath);
    bridge.open(collector.handler());
    // Let the other user reach the socket, so only the peer check stands.
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(socketPath.c_str(), 0666);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Raw system calls only: this copy of the process has one thread.
        constexpr long nobody = 65534;
        if (::syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
            ::syscall(SYS_setresuid, nobody, nobody, nobody) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        const std::uint8_t frame[] = {0xF0, 0x66, 0xF7};
        [[maybe_unused]] auto written = ::write(fd, frame, sizeof frame);
        pollfd wait{fd, POLLIN, 0};
        std::uint8_t byte = 0;
        const bool ended = ::poll(&wait, 1, 10000) == 1 && ::read(fd, &byte, 1) <= 0;
        ::_exit(ended ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no setuid, 3: no connect, 4: not shut out";

    // The app's own user still gets through; the stranger's frame never came.
    BridgePeer peer(socketPath);
    peer.write(Bytes{0xF0, 0x01, 0xF7});
    EXPECT_EQ(collector.waitFor(1), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
}

}  // namespace
}  // namespace vexmoor
