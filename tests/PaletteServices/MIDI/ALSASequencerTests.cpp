// The sequencer backend is built only where ALSA's headers are installed.
#ifdef VEXMOOR_HAVE_ALSA

#include "PaletteServices/MIDI/linux/ALSAEventCodec.hpp"
#include "PaletteServices/MIDI/linux/ALSASequencerTransport.hpp"

#include "MIDITestSupport.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteServices/MIDI/MIDIPacketLists.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <memory>
#include <string>

namespace vexmoor {
namespace {

using test::Bytes;
using test::sysex;
using namespace std::chrono_literals;

snd_seq_event_t channelEvent(snd_seq_event_type_t type) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.type = type;
    return event;
}

TEST(ALSAEventDecoderTest, EventsBecomeTheBytesACableWouldCarry) {
    auto noteOn = channelEvent(SND_SEQ_EVENT_NOTEON);
    snd_seq_ev_set_noteon(&noteOn, 2, 60, 100);
    auto secondNoteOn = noteOn;
    secondNoteOn.data.note.note = 62;
    auto control = channelEvent(SND_SEQ_EVENT_CONTROLLER);
    snd_seq_ev_set_controller(&control, 0, 7, 127);
    const auto clock = channelEvent(SND_SEQ_EVENT_CLOCK);
    const auto subscribed = channelEvent(SND_SEQ_EVENT_PORT_SUBSCRIBED);
    const Bytes piece = {0xF0, 0x7D, 0x01};
    const auto sysexEvent = ALSASysEx::event(piece, 0);

    const struct {
        const char* name;
        const snd_seq_event_t* event;
        Bytes bytes;
    } rows[] = {
        {"a note-on with its status", &noteOn, {0x92, 60, 100}},
        {"the same status again, not left out", &secondNoteOn, {0x92, 62, 100}},
        {"a controller", &control, {0xB0, 7, 127}},
        {"a clock tick", &clock, {0xF8}},
        {"a SysEx piece as it came", &sysexEvent, piece},
        {"a port announcement is no MIDI", &subscribed, {}},
    };
    ALSAEventDecoder decoder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bytes = decoder.decode(*row.event);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), row.bytes);
    }
}

TEST(ALSAEventDecoderTest, SysExPiecesReassembleAndOtherMessagesCutThemOff) {
    const Bytes frame = sysex(10000, 5);
    const std::size_t pieceLength = ALSASysEx::pieceLength(200);
    ALSAEventDecoder decoder;
    SysExAssembler assembler;
    std::vector<Bytes> frames;
    const auto feed = [&](const snd_seq_event_t& event) {
        for (auto& done : assembler.consume(decoder.decode(event))) frames.push_back(std::move(done));
    };
    for (const auto& chunk : MIDIPacketLists::chunks(frame.size(), pieceLength)) {
        feed(ALSASysEx::event(std::span(frame).subspan(chunk.lowerBound, chunk.size()), 0));
        feed(channelEvent(SND_SEQ_EVENT_CLOCK));
    }
    ASSERT_EQ(frames, std::vector<Bytes>{frame});

    // A note-on between two pieces drops the frame.
    auto noteOn = channelEvent(SND_SEQ_EVENT_NOTEON);
    snd_seq_ev_set_noteon(&noteOn, 0, 60, 100);
    feed(ALSASysEx::event(std::span(frame).first(100), 0));
    feed(noteOn);
    feed(ALSASysEx::event(std::span(frame).subspan(100), 0));
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(assembler.discardedCount(), 1u);
}

TEST(ALSASysExTest, PiecesUseAtMostHalfTheOutputPool) {
    const struct {
        std::size_t cells;
        std::size_t length;
    } rows[] = {
        {0, ALSASysEx::cellSize},
        {3, ALSASysEx::cellSize},
        {200, 99 * ALSASysEx::cellSize},
        {500, 249 * ALSASysEx::cellSize},
        {1'000'000, MIDIPacketLists::maximumChunkLength},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cells);
        EXPECT_EQ(ALSASysEx::pieceLength(row.cells), row.length);
    }
    const Bytes piece = {0xF0, 0x01};
    const auto event = ALSASysEx::event(piece, 3);
    EXPECT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
    EXPECT_EQ(event.source.port, 3);
    EXPECT_EQ(event.dest.client, SND_SEQ_ADDRESS_SUBSCRIBERS);
    EXPECT_EQ(event.queue, SND_SEQ_QUEUE_DIRECT);
    EXPECT_EQ(event.data.ext.len, 2u);
}

class ALSASequencerTransportTest : public ::testing::Test {
protected:
    test::ShortTempDir folder;
    MIDIPortConfiguration configuration = MIDIPortConfiguration::production(AppVariant::development);
    std::filesystem::path lockPath = folder / "midi.lock";
};

TEST_F(ALSASequencerTransportTest, AHeldLockMakesThePortsBusyBeforeTheSequencerIsTouched) {
    const auto held = FileLock::holdExclusiveLock(lockPath);
    ASSERT_TRUE(held);
    ALSASequencerTransport transport(configuration, lockPath);
    try {
        transport.open([](MIDIFrame) {});
        ADD_FAILURE() << "opened";
    } catch (const MIDITransportError& error) {
        EXPECT_EQ(error, MIDITransportError::portsBusy());
    }
}

TEST_F(ALSASequencerTransportTest, ClosedPortsRefuseToSendAndCloseTwice) {
    ALSASequencerTransport transport(configuration, lockPath);
    transport.close();
    transport.close();
    EXPECT_THROW(transport.send(sysex(4)), MIDITransportError);
    EXPECT_FALSE(transport.sourceAddress());
}

// The rest needs a sequencer device.
class ALSASequencerDeviceTest : public ALSASequencerTransportTest {
protected:
    void SetUp() override {
        if (const auto problem = ALSASequencerTransport::sequencerProblem())
            GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq does not open: " << problem->description()
                         << "); the port tests need one";
    }
};

struct TestClient {
    TestClient() {
        snd_seq_t* raw = nullptr;
        if (snd_seq_open(&raw, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) throw std::runtime_error("snd_seq_open");
        sequencer.reset(raw);
        port = snd_seq_create_simple_port(raw, "test",
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_APPLICATION);
    }
    // The frames that arrive within the time-out.
    std::vector<Bytes> receive(std::size_t count, std::chrono::milliseconds timeout) {
        ALSAEventDecoder decoder;
        SysExAssembler assembler;
        std::vector<Bytes> frames;
        const int n = snd_seq_poll_descriptors_count(sequencer.get(), POLLIN);
        std::vector<pollfd> fds(static_cast<std::size_t>(n));
        snd_seq_poll_descriptors(sequencer.get(), fds.data(), static_cast<unsigned int>(n), POLLIN);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (snd_seq_event_input_pending(sequencer.get(), 1) <= 0) {
                ::poll(fds.data(), fds.size(), 10);
                continue;
            }
            snd_seq_event_t* event = nullptr;
            if (snd_seq_event_input(sequencer.get(), &event) < 0 || !event) continue;
            for (auto& frame : assembler.consume(decoder.decode(*event))) frames.push_back(std::move(frame));
        }
        return frames;
    }

    struct Close {
        void operator()(snd_seq_t* s) const { snd_seq_close(s); }
    };
    std::unique_ptr<snd_seq_t, Close> sequencer;
    int port = -1;
};

TEST_F(ALSASequencerDeviceTest, FramesGoBothWaysThroughSubscriptions) {
    test::FrameCollector collector;
    ALSASequencerTransport transport(configuration, lockPath);
    transport.open(collector.handler());
    const auto source = transport.sourceAddress();
    const auto destination = transport.destinationAddress();
    ASSERT_TRUE(source && destination);

    TestClient client;
    snd_seq_client_info_t* info = nullptr;
    snd_seq_client_info_malloc(&info);
    ASSERT_GE(snd_seq_get_any_client_info(client.sequencer.get(), source->first, info), 0);
    EXPECT_EQ(std::string(snd_seq_client_info_get_name(info)), "Vexmoor Dev");
    snd_seq_client_info_free(info);

    ASSERT_GE(snd_seq_connect_from(client.sequencer.get(), client.port, source->first, source->second), 0);
    ASSERT_GE(snd_seq_connect_to(client.sequencer.get(), client.port, destination->first, destination->second), 0);

    const Bytes outgoing = sysex(20000, 7);
    transport.send(outgoing);
    EXPECT_EQ(client.receive(1, 10s), std::vector<Bytes>{outgoing});

    const Bytes incoming = sysex(5000, 8);
    for (const auto& chunk : MIDIPacketLists::chunks(incoming.size(), 1000)) {
        auto event = ALSASysEx::event(std::span(incoming).subspan(chunk.lowerBound, chunk.size()), client.port);
        ASSERT_GE(snd_seq_event_output_direct(client.sequencer.get(), &event), 0);
    }
    EXPECT_EQ(collector.waitFor(1), std::vector<Bytes>{incoming});

    transport.close();
    transport.close();
    EXPECT_THROW(transport.send(outgoing), MIDITransportError);
}

TEST_F(ALSASequencerDeviceTest, ASecondTransportOfTheVariantFindsThePortsBusy) {
    ALSASequencerTransport first(configuration, lockPath);
    first.open([](MIDIFrame) {});
    ALSASequencerTransport second(configuration, lockPath);
    EXPECT_THROW(second.open([](MIDIFrame) {}), MIDITransportError);
    first.close();
    ALSASequencerTransport third(configuration, lockPath);
    EXPECT_NO_THROW(third.open([](MIDIFrame) {}));
}

}  // namespace
}  // namespace vexmoor

#endif
