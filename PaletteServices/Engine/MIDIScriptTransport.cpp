#include "PaletteServices/Engine/MIDIScriptTransport.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/MIDI/MIDITransportFactory.hpp"
#include "PaletteServices/System/Log.hpp"

#include <deque>
#include <mutex>
#include <string>

namespace vexmoor {

// Shared by the transport, its receive callbacks and the posted drains, so
// that none of them outlives what it touches.
struct MIDIScriptTransport::Handoff : std::enable_shared_from_this<Handoff> {
    struct Pending {
        std::uint64_t generation = 0;
        MIDIFrame frame;
    };

    Handoff(Executor& main, Limits limits) : main(main), limits(limits) {}

    // Receive thread.
    void push(std::uint64_t from, MIDIFrame frame) {
        bool post = false;
        {
            std::lock_guard lock(mutex);
            if (from != generation) return;
            if (frames.size() >= limits.maxPendingFrames || frame.size() > limits.maxPendingBytes - bytes) {
                ++dropped;
                ++burstDrops;
            } else {
                bytes += frame.size();
                frames.push_back({from, std::move(frame)});
            }
            post = !drainPosted;
            drainPosted = true;
        }
        if (post) postDrain();
    }

    void postDrain() {
        main.post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->drain();
        });
    }

    // Main thread: hands over what is queued now, stopping as soon as the
    // handler closes or reopens the transport.
    void drain() {
        std::deque<Pending> batch;
        std::uint64_t drops = 0;
        {
            std::lock_guard lock(mutex);
            batch.swap(frames);
            bytes = 0;
            drops = std::exchange(burstDrops, 0);
            // A burst is over after a turn without drops: one more drain
            // looks for that turn even when nothing else comes.
            drainPosted = drops > 0;
        }
        if (drops > 0) {
            burstTotal += drops;
            postDrain();
        } else if (burstTotal > 0) {
            Log("midi").error("incoming frames dropped: " + std::to_string(std::exchange(burstTotal, 0)) +
                              " while the main thread was behind");
        }
        const auto current = handler;
        for (auto& pending : batch) {
            if (pending.generation != currentGeneration() || !current) break;
            (*current)(pending.frame);
        }
    }

    std::uint64_t currentGeneration() const {
        std::lock_guard lock(mutex);
        return generation;
    }

    // Main thread.
    std::uint64_t begin(FrameHandler onFrame) {
        handler = std::make_shared<const FrameHandler>(std::move(onFrame));
        std::lock_guard lock(mutex);
        return ++generation;
    }

    // Main thread: what is queued now is never delivered.
    void end() {
        handler.reset();
        std::lock_guard lock(mutex);
        ++generation;
        frames.clear();
        bytes = 0;
    }

    Executor& main;
    const Limits limits;

    mutable std::mutex mutex;
    std::uint64_t generation = 0;
    std::deque<Pending> frames;
    std::size_t bytes = 0;
    bool drainPosted = false;
    std::uint64_t dropped = 0;
    std::uint64_t burstDrops = 0;

    // Main thread only.
    std::shared_ptr<const FrameHandler> handler;
    std::uint64_t burstTotal = 0;
};

MIDIScriptTransport::MIDIScriptTransport(Executor& main, PortsFactory makePorts, Limits limits)
    : handoff_(std::make_shared<Handoff>(main, limits)), makePorts_(std::move(makePorts)) {}

MIDIScriptTransport::~MIDIScriptTransport() { close(); }

MIDIScriptTransport::PortsFactory MIDIScriptTransport::productionPorts(MIDIPortConfiguration configuration,
                                                                       AppPaths paths) {
    return [configuration = std::move(configuration), paths = std::move(paths)] {
        return makeMIDITransport(configuration, paths);
    };
}

void MIDIScriptTransport::open(FrameHandler onFrame) {
    if (ports_) return;
    auto ports = makePorts_();
    const auto generation = handoff_->begin(std::move(onFrame));
    try {
        ports->open([handoff = handoff_, generation](MIDIFrame frame) { handoff->push(generation, std::move(frame)); });
    } catch (...) {
        handoff_->end();
        throw;
    }
    ports_ = std::move(ports);
}

void MIDIScriptTransport::send(std::span<const std::uint8_t> frame) {
    if (!ports_) throw MIDITransportError::closed();
    ports_->send(frame);
}

void MIDIScriptTransport::close() {
    // The generation moves first, so that frames arriving while the ports
    // shut down are refused too.
    handoff_->end();
    if (auto ports = std::move(ports_)) ports->close();
}

std::size_t MIDIScriptTransport::pendingFrameCount() const {
    std::lock_guard lock(handoff_->mutex);
    return handoff_->frames.size();
}

std::uint64_t MIDIScriptTransport::droppedFrameCount() const {
    std::lock_guard lock(handoff_->mutex);
    return handoff_->dropped;
}

}  // namespace vexmoor
