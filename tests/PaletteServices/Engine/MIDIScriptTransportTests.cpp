/*
 * Tests MIDIScriptTransport. For each opening it gets a fresh MIDITransport from a factory,
 * collects frames from that transport's receive thread in a queue capped by frame count and bytes,
 * and passes them to the handler on a later turn of the main executor. PeerPorts and Peers replace
 * the real ports, so a test can push frames from any thread and inspect what was sent and whether
 * ports were closed. TransportRig wires them to a ManualExecutor. The tests cover order, opening
 * and closing, failed openings, frames that go stale across a close or reopen, the caps with their
 * drop logging, and a flood through MIDISocketBridge over a Unix socket.
 */
#include "PaletteServices/Engine/MIDIScriptTransport.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "kit/LogLines.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <atomic>
#include <mutex>
#include <thread>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A five-byte system-exclusive frame carrying n. Callers keep n below 128 because MIDI data bytes
// are 7-bit.
MIDIFrame frame(std::uint8_t n) { return {0xF0, 0x7D, 0x10, n, 0xF7}; }

// Ports whose receive thread is the test: it pushes frames from any thread
// it likes. Each opening makes one; the test reads them all.
class PeerPorts final : public MIDITransport {
public:
    // Shared through shared_ptr, so a test can still read it after the transport has dropped its
    // ports. The mutex guards it because open runs on the test thread while receive may run on
    // another.
    struct Record {
        std::mutex mutex;
        FrameHandler handler;
        bool isOpen = false;
        bool closed = false;
        std::vector<MIDIFrame> sent;
    };

    explicit PeerPorts(std::shared_ptr<Record> record, std::optional<MIDITransportError> failure)
        : record_(std::move(record)), failure_(std::move(failure)) {}

    void open(FrameHandler onFrame) override {
        // Throws before touching the record, so a failed opening leaves no handler set and isOpen
        // false.
        if (failure_) throw *failure_;
        std::lock_guard lock(record_->mutex);
        record_->handler = std::move(onFrame);
        record_->isOpen = true;
    }
    void send(std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(record_->mutex);
        record_->sent.emplace_back(bytes.begin(), bytes.end());
    }
    void close() override {
        std::lock_guard lock(record_->mutex);
        record_->isOpen = false;
        record_->closed = true;
    }
    std::uint64_t droppedFrameCount() const override { return 0; }
    // Always false, so the transport never sees the calling thread as its ports' receive thread.
    bool isReceiveThread() const override { return false; }

private:
    std::shared_ptr<Record> record_;
    std::optional<MIDITransportError> failure_;
};

struct Peers {
    std::vector<std::shared_ptr<PeerPorts::Record>> openings;
    std::optional<MIDITransportError> nextFailure;

    // Each call makes a new record and consumes nextFailure, so only the next opening fails. The
    // lambda captures this, so Peers must outlive the transport.
    MIDIScriptTransport::PortsFactory factory() {
        return [this] {
            openings.push_back(std::make_shared<PeerPorts::Record>());
            return std::make_unique<PeerPorts>(openings.back(), std::exchange(nextFailure, std::nullopt));
        };
    }
    // The peer of one opening sends a frame, as its receive thread would.
    void receive(std::size_t opening, MIDIFrame bytes) {
        // Copies the handler under the lock and calls it after the lock is released, so the call
        // never holds the record's mutex. The opening must already be open, since an empty handler
        // would throw.
        MIDITransport::FrameHandler handler;
        {
            std::lock_guard lock(openings[opening]->mutex);
            handler = openings[opening]->handler;
        }
        handler(std::move(bytes));
    }
};

struct TransportRig {
    // main and peers are declared before transport, so they are built before the transport's
    // constructor uses them and destroyed after it.
    explicit TransportRig(MIDIScriptTransport::Limits limits = {}) : transport(main, peers.factory(), limits) {}

    void open() {
        transport.open([this](const MIDIFrame& f) { delivered.push_back(f); });
    }

    ManualExecutor main;
    Peers peers;
    MIDIScriptTransport transport;
    std::vector<MIDIFrame> delivered;
};

// The receiver is joined before any check, so all three frames are queued yet none is delivered
// until the executor runs.
TEST(MIDIScriptTransportTest, FramesReachTheMainThreadInOrderOnALaterTurn) {
    TransportRig rig;
    rig.open();
    std::thread receiver([&] {
        for (std::uint8_t n = 0; n < 3; ++n) rig.peers.receive(0, frame(n));
    });
    receiver.join();
    EXPECT_TRUE(rig.delivered.empty()) << "nothing inline";
    EXPECT_EQ(rig.transport.pendingFrameCount(), 3u);
    rig.main.runUntilIdle();
    EXPECT_EQ(rig.delivered, (std::vector<MIDIFrame>{frame(0), frame(1), frame(2)}));
    EXPECT_EQ(rig.transport.pendingFrameCount(), 0u);
}

// Send fails before the first open. A second open keeps the existing ports, and a second close is
// harmless. After close, send throws with Kind::closed.
TEST(MIDIScriptTransportTest, OpensOnceClosesSafelyAndSendsOnlyWhileOpen) {
    TransportRig rig;
    EXPECT_THROW(rig.transport.send(frame(1)), MIDITransportError);
    rig.open();
    rig.open();
    EXPECT_EQ(rig.peers.openings.size(), 1u) << "the open ports stay";
    rig.transport.send(frame(1));
    EXPECT_EQ(rig.peers.openings[0]->sent, (std::vector<MIDIFrame>{frame(1)}));

    rig.transport.close();
    rig.transport.close();
    EXPECT_TRUE(rig.peers.openings[0]->closed);
    try {
        rig.transport.send(frame(2));
        FAIL() << "sent on closed ports";
    } catch (const MIDITransportError& error) {
        EXPECT_EQ(error.kind(), MIDITransportError::Kind::closed);
    }
}

TEST(MIDIScriptTransportTest, AFailedOpeningLeavesItClosedAndTheNextTriesAfresh) {
    TransportRig rig;
    // The failure is consumed by the first opening only, so the retry gets working ports.
    rig.peers.nextFailure = MIDITransportError::portsBusy();
    EXPECT_THROW(rig.open(), MIDITransportError);
    EXPECT_FALSE(rig.transport.isOpen());
    rig.open();
    EXPECT_TRUE(rig.transport.isOpen());
    EXPECT_EQ(rig.peers.openings.size(), 2u) << "new ports for the new attempt";
}

// Frame 1, queued before the close, is never delivered. After the reopen, frame 2 from the first
// opening's ports is dropped, and only frame 3 from the new ports arrives.
TEST(MIDIScriptTransportTest, NothingQueuedBeforeACloseOrReopenIsDeliveredAfterIt) {
    TransportRig rig;
    rig.open();
    rig.peers.receive(0, frame(1));
    rig.transport.close();
    rig.main.runUntilIdle();
    EXPECT_TRUE(rig.delivered.empty());

    rig.open();
    rig.peers.receive(0, frame(2));  // the earlier opening's thread, late
    rig.peers.receive(1, frame(3));
    rig.main.runUntilIdle();
    EXPECT_EQ(rig.delivered, (std::vector<MIDIFrame>{frame(3)}));
}

// The handler closes the transport on its first frame, so the two frames still queued in the same
// runUntilIdle are not delivered.
TEST(MIDIScriptTransportTest, AHandlerThatClosesStopsTheRestOfItsTurn) {
    ManualExecutor main;
    Peers peers;
    MIDIScriptTransport transport(main, peers.factory());
    std::vector<MIDIFrame> delivered;
    transport.open([&](const MIDIFrame& f) {
        delivered.push_back(f);
        transport.close();
    });
    for (std::uint8_t n = 0; n < 3; ++n) peers.receive(0, frame(n));
    main.runUntilIdle();
    EXPECT_EQ(delivered, (std::vector<MIDIFrame>{frame(0)}));
}

// With a cap of 100, the first 100 of 1000 frames are kept and the other 900 are dropped. The
// drops appear as one log line when the main thread drains the queue, not one line per frame.
TEST(MIDIScriptTransportTest, AFloodStaysWithinTheCapIsCountedAndLoggedOncePerBurst) {
    test::LogCapture log;
    TransportRig rig({.maxPendingFrames = 100});
    rig.open();
    std::thread flood([&] {
        for (int i = 0; i < 1000; ++i) rig.peers.receive(0, frame(static_cast<std::uint8_t>(i % 128)));
    });
    flood.join();
    EXPECT_EQ(rig.transport.pendingFrameCount(), 100u);
    EXPECT_EQ(rig.transport.droppedFrameCount(), 900u);

    rig.main.runUntilIdle();
    ASSERT_EQ(rig.delivered.size(), 100u);
    EXPECT_EQ(rig.delivered.front(), frame(0)) << "the oldest frames are kept";
    EXPECT_EQ(test::logLines(log, "midi"), (Lines{"incoming frames dropped: 900 while the main thread was behind"}));

    // A second burst is a second line.
    for (int i = 0; i < 150; ++i) rig.peers.receive(0, frame(1));
    // With the queue drained, the 150 new frames keep 100 and drop 50. The total becomes 950, and
    // the drain logs a single new line for this burst.
    rig.main.runUntilIdle();
    EXPECT_EQ(rig.transport.droppedFrameCount(), 950u);
    EXPECT_EQ(test::logLines(log, "midi").size(), 2u);
    EXPECT_EQ(test::logLines(log, "midi").back(), "incoming frames dropped: 50 while the main thread was behind");
}

// Frames of 300 bytes under a 1000-byte cap: three fit in 900 bytes, and a fourth would make 1200,
// so two are dropped long before the frame cap of 100.
TEST(MIDIScriptTransportTest, TheCapCountsBytesToo) {
    TransportRig rig({.maxPendingFrames = 100, .maxPendingBytes = 1000});
    rig.open();
    for (int i = 0; i < 5; ++i) rig.peers.receive(0, MIDIFrame(300, 0x01));
    EXPECT_EQ(rig.transport.pendingFrameCount(), 3u);
    EXPECT_EQ(rig.transport.droppedFrameCount(), 2u);
}

// The whole road: a local process floods the app's MIDI socket while the
// main thread is busy.
TEST(MIDIScriptTransportTest, AFloodThroughTheSocketBridgeStaysWithinTheCap) {
    test::TempHome home;
    // Captures the drop log so it does not clutter the test output.
    test::LogCapture quiet;
    RunLoop main;
    const auto socketPath = home.runtimeDir() / "midi.sock";
    MIDIScriptTransport transport(
        main, [&] { return std::make_unique<MIDISocketBridge>(socketPath); }, {.maxPendingFrames = 64});
    std::vector<MIDIFrame> delivered;
    transport.open([&](const MIDIFrame& f) { delivered.push_back(f); });

    const auto peer = UnixSocket::makeStreamSocket();
    UnixSocket::connect(peer, UnixSocket::address(socketPath.string()), 5s);
    std::vector<std::uint8_t> bytes;
    // 2000 five-byte frames, 10,000 bytes in all, are sent while the main RunLoop is not running,
    // so nothing is delivered during the flood.
    for (int i = 0; i < 2000; ++i) {
        const auto f = frame(static_cast<std::uint8_t>(i % 128));
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    // Loops over partial sends. MSG_NOSIGNAL makes a closed peer return an error instead of
    // raising SIGPIPE.
    for (std::size_t done = 0; done < bytes.size();) {
        const auto n = ::send(peer.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
    // Waits up to 10 s until every frame has been either queued or dropped. 64 queued plus 1936
    // dropped makes 2000.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (transport.pendingFrameCount() + transport.droppedFrameCount() < 2000 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(transport.pendingFrameCount(), 64u);
    EXPECT_EQ(transport.droppedFrameCount(), 1936u);

    // Runs the loop until the 64 kept frames arrive, the oldest first.
    test::runUntil(main, [&] { return delivered.size() >= 64; });
    EXPECT_EQ(delivered.size(), 64u);
    EXPECT_EQ(delivered.front(), frame(0));
    transport.close();
}

}  // namespace
}  // namespace vexmoor
