#include "PaletteServices/MIDI/linux/ALSASequencerTransport.hpp"

#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/MIDI/MIDIPacketLists.hpp"
#include "PaletteServices/MIDI/linux/ALSAEventCodec.hpp"
#include "PaletteServices/MIDI/linux/ReceiveThread.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <poll.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

struct CloseSequencer {
    void operator()(snd_seq_t* sequencer) const { snd_seq_close(sequencer); }
};
using Sequencer = std::unique_ptr<snd_seq_t, CloseSequencer>;

// ALSA's results are 0 or more, or a negative errno.
int check(int result, const char* operation) {
    if (result < 0) throw MIDITransportError::coreMIDI(operation, result);
    return result;
}

// ALSA prints its own failures to the standard error; ours are reported
// through the error and the log instead.
void quietALSAErrors(const char*, int, const char*, int, const char*, ...) {}

Sequencer openSequencer() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(quietALSAErrors); });
    snd_seq_t* sequencer = nullptr;
    check(snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0), "snd_seq_open");
    return Sequencer(sequencer);
}

}  // namespace

struct ALSASequencerTransport::State : std::enable_shared_from_this<ALSASequencerTransport::State> {
    enum class Phase { idle, open, closed };

    State(MIDIPortConfiguration configuration, std::filesystem::path lockPath)
        : configuration(std::move(configuration)), lockPath(std::move(lockPath)) {}

    void open(FrameHandler handler);
    void send(std::span<const std::uint8_t> frame);
    void close();
    void dropFromWithin();
    void run();

    const MIDIPortConfiguration configuration;
    const std::filesystem::path lockPath;
    const Log log{"midi"};

    // Serialises open() and close(); the receive thread never takes it.
    std::mutex closeMutex;
    // The send lock: phase and the output side of the sequencer.
    mutable std::mutex mutex;
    Phase phase = Phase::idle;

    // Set before the thread starts, released after it ended. The receive
    // thread reads events while senders write: ALSA keeps separate input
    // and output buffers per client.
    std::optional<HeldFileLock> lock;
    Sequencer sequencer;
    int client = -1;
    int sourcePort = -1;
    int destinationPort = -1;
    std::size_t pieceLength = 0;
    std::vector<pollfd> sequencerFDs;
    std::unique_ptr<ALSAEventDecoder> decoder;
    FrameHandler onFrame;
    ReceiveThread thread;

    // Receive thread only.
    SysExAssembler assembler;
    std::atomic<std::uint64_t> droppedIncoming{0};
};

void ALSASequencerTransport::State::open(FrameHandler handler) {
    std::lock_guard closing(closeMutex);
    {
        std::lock_guard guard(mutex);
        if (phase == Phase::open) return;
        if (phase == Phase::closed) throw MIDITransportError::closed();
    }
    std::optional<HeldFileLock> held;
    try {
        held = FileLock::holdExclusiveLock(lockPath);
    } catch (const PersistenceError& error) {
        const auto* io = error.as<PersistenceError::IO>();
        throw MIDITransportError::posix(io ? io->operation : "open", io ? io->errorNumber : EIO);
    }
    if (!held) throw MIDITransportError::portsBusy();

    // Everything made below goes again with these owners if a step fails.
    Sequencer seq = openSequencer();
    const char* name = configuration.name.c_str();
    check(snd_seq_set_client_name(seq.get(), name), "snd_seq_set_client_name");
    const int source = check(snd_seq_create_simple_port(seq.get(), name,
                                                        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION),
                             "snd_seq_create_simple_port");
    const int destination = check(
        snd_seq_create_simple_port(seq.get(), name, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION),
        "snd_seq_create_simple_port");
    const int clientID = check(snd_seq_client_id(seq.get()), "snd_seq_client_id");

    snd_seq_client_pool_t* pool = nullptr;
    check(snd_seq_client_pool_malloc(&pool), "snd_seq_client_pool_malloc");
    const int poolStatus = snd_seq_get_client_pool(seq.get(), pool);
    const std::size_t outputPool = poolStatus < 0 ? 0 : snd_seq_client_pool_get_output_pool(pool);
    snd_seq_client_pool_free(pool);
    check(poolStatus, "snd_seq_get_client_pool");

    std::vector<pollfd> fds(
        static_cast<std::size_t>(check(snd_seq_poll_descriptors_count(seq.get(), POLLIN), "snd_seq_poll_descriptors_count")));
    check(snd_seq_poll_descriptors(seq.get(), fds.data(), static_cast<unsigned int>(fds.size()), POLLIN),
          "snd_seq_poll_descriptors");
    auto parser = std::make_unique<ALSAEventDecoder>();

    lock = std::move(held);
    sequencer = std::move(seq);
    client = clientID;
    sourcePort = source;
    destinationPort = destination;
    pieceLength = ALSASysEx::pieceLength(outputPool);
    sequencerFDs = std::move(fds);
    decoder = std::move(parser);
    onFrame = std::move(handler);
    {
        std::lock_guard guard(mutex);
        phase = Phase::open;
    }
    try {
        thread.start("midi-alsa", [self = shared_from_this()] { self->run(); });
    } catch (...) {
        {
            std::lock_guard guard(mutex);
            phase = Phase::idle;
        }
        onFrame = nullptr;
        decoder.reset();
        sequencer.reset();
        lock.reset();
        throw;
    }
}

void ALSASequencerTransport::State::send(std::span<const std::uint8_t> frame) {
    std::lock_guard guard(mutex);
    if (phase != Phase::open) throw MIDITransportError::closed();
    for (const auto& chunk : MIDIPacketLists::chunks(frame.size(), pieceLength)) {
        auto event = ALSASysEx::event(frame.subspan(chunk.lowerBound, chunk.size()), sourcePort);
        // Blocks while the output pool is full; direct events leave it as
        // soon as the kernel has handed them on.
        check(snd_seq_event_output_direct(sequencer.get(), &event), "snd_seq_event_output_direct");
    }
}

void ALSASequencerTransport::State::close() {
    if (thread.isCurrent()) {
        invariantFailed(log, "midi ports closed from inside their frame callback");
        return;
    }
    std::lock_guard closing(closeMutex);
    {
        std::lock_guard guard(mutex);
        const bool wasOpen = phase == Phase::open;
        phase = Phase::closed;
        if (!wasOpen) return;
    }
    thread.stop();
    snd_seq_delete_simple_port(sequencer.get(), destinationPort);
    snd_seq_delete_simple_port(sequencer.get(), sourcePort);
    sequencer.reset();
    decoder.reset();
    onFrame = nullptr;
    lock.reset();
}

void ALSASequencerTransport::State::dropFromWithin() {
    log.error("midi ports dropped inside their frame callback");
    {
        std::lock_guard guard(mutex);
        phase = Phase::closed;
    }
    thread.stopFromWithin();
}

void ALSASequencerTransport::State::run() {
    std::vector<pollfd> fds;
    std::vector<MIDIFrame> frames;
    std::size_t countedDiscards = 0;
    while (!thread.stopRequested()) {
        fds.clear();
        fds.push_back({thread.wakeDescriptor(), POLLIN, 0});
        fds.insert(fds.end(), sequencerFDs.begin(), sequencerFDs.end());
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            log.error(std::string("midi sequencer stopped receiving: ") + std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) thread.clearWake();
        if (thread.stopRequested()) return;
        bool readable = false;
        for (std::size_t i = 1; i < fds.size(); ++i) readable = readable || fds[i].revents != 0;
        if (!readable) continue;
        // The poll saw input, so the first read does not block; the rest
        // take only what is already buffered.
        do {
            snd_seq_event_t* event = nullptr;
            const int status = snd_seq_event_input(sequencer.get(), &event);
            if (status == -ENOSPC) {
                // The kernel dropped events: the frame under way has holes.
                log.error("midi sequencer input overflowed");
                assembler.dropFrameInProgress();
                continue;
            }
            if (status < 0 || !event) break;
            if (event->dest.port != destinationPort) continue;
            for (auto& frame : assembler.consume(decoder->decode(*event))) frames.push_back(std::move(frame));
        } while (snd_seq_event_input_pending(sequencer.get(), 0) > 0);
        droppedIncoming += assembler.discardedCount() - countedDiscards;
        countedDiscards = assembler.discardedCount();
        thread.deliver(frames, onFrame, log);
    }
}

ALSASequencerTransport::ALSASequencerTransport(MIDIPortConfiguration configuration, std::filesystem::path lockPath)
    : state_(std::make_shared<State>(std::move(configuration), std::move(lockPath))) {}

ALSASequencerTransport::~ALSASequencerTransport() {
    if (state_->thread.isCurrent())
        state_->dropFromWithin();
    else
        state_->close();
}

std::optional<MIDITransportError> ALSASequencerTransport::sequencerProblem() {
    try {
        openSequencer();
        return std::nullopt;
    } catch (const MIDITransportError& error) {
        return error;
    }
}

void ALSASequencerTransport::open(FrameHandler onFrame) { state_->open(std::move(onFrame)); }

void ALSASequencerTransport::send(std::span<const std::uint8_t> frame) { state_->send(frame); }

void ALSASequencerTransport::close() { state_->close(); }

std::uint64_t ALSASequencerTransport::droppedFrameCount() const { return state_->droppedIncoming; }

bool ALSASequencerTransport::isReceiveThread() const { return state_->thread.isCurrent(); }

const MIDIPortConfiguration& ALSASequencerTransport::configuration() const { return state_->configuration; }

std::optional<std::pair<int, int>> ALSASequencerTransport::sourceAddress() const {
    std::lock_guard guard(state_->mutex);
    if (state_->phase != State::Phase::open) return std::nullopt;
    return std::pair{state_->client, state_->sourcePort};
}

std::optional<std::pair<int, int>> ALSASequencerTransport::destinationAddress() const {
    std::lock_guard guard(state_->mutex);
    if (state_->phase != State::Phase::open) return std::nullopt;
    return std::pair{state_->client, state_->destinationPort};
}

}  // namespace vexmoor
