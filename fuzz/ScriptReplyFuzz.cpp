// Arbitrary input to the reply assembler, the message decoder and the
// context accumulator, as a writer on the app's MIDI port could send it.
//
// The low two bits of the first byte choose how the rest is read:
//   1, 3: raw frames, each ended by an F7 byte (the last one may lack it);
//   2:    the same, all frames fed 1 + the second byte times, so that
//         small inputs reach the size limit of a reply;
//   0:    a reply text (UTF-8) cut into well-formed chunks of 1 + the
//         second byte units, so the decoder sees real messages.
#include "PaletteCore/Protocol/ContextAccumulator.hpp"
#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

using vexmoor::ContextAccumulator;
using vexmoor::ScriptMessage;
using vexmoor::ScriptReplyAssembler;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

struct Pipeline {
    ScriptReplyAssembler assembler;
    ContextAccumulator accumulator;

    void consume(std::span<const std::uint8_t> frame) {
        const auto outcome = assembler.consume(frame);
        if (auto discarded = outcome.as<ScriptReplyAssembler::Outcome::Discarded>()) {
            require(!discarded->reason.description().empty());
            return;
        }
        auto message = outcome.as<ScriptReplyAssembler::Outcome::Message>();
        if (!message) return;
        const ScriptMessage& m = message->message;
        (void)m.tag();
        // What the engine does with the handshake.
        if (m.kind() == ScriptMessage::Kind::hello || m.kind() == ScriptMessage::Kind::bye) {
            accumulator.reset();
            if (m.kind() == ScriptMessage::Kind::bye) assembler.reset();
            return;
        }
        if (auto chunk = m.as<ScriptMessage::PluginChunk>()) {
            (void)chunk->isLast();
            for (const auto& entry : chunk->entries) (void)entry.subCategoryList();
        }
        accumulator.apply(m);
        checkSnapshot();
    }

    // Only addressable slots, in index order.
    void checkSnapshot() const {
        const auto& slots = accumulator.snapshot.slots;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            require(slots[i].index >= 0 && slots[i].index <= 127);
            if (i > 0) require(slots[i - 1].index <= slots[i].index);
        }
    }
};

void feedFrames(Pipeline& pipeline, std::span<const std::uint8_t> bytes) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0xF7) continue;
        pipeline.consume(bytes.subspan(start, i + 1 - start));
        start = i + 1;
    }
    if (start < bytes.size()) pipeline.consume(bytes.subspan(start));
}

void feedText(Pipeline& pipeline, std::size_t unitsPerChunk, std::string_view text) {
    std::vector<char16_t> units;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t scalar = vexmoor::unicode::decodeScalar(text, pos);
        if (scalar >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
    }
    std::vector<std::uint8_t> frame;
    std::size_t next = 0;
    do {
        const std::size_t end = std::min(units.size(), next + unitsPerChunk);
        frame.assign({0xF0, 0x7D, static_cast<std::uint8_t>(end == units.size() ? 0x10 : 0x11)});
        for (; next < end; ++next) {
            frame.push_back(static_cast<std::uint8_t>(units[next] >> 14));
            frame.push_back(static_cast<std::uint8_t>((units[next] >> 7) & 0x7F));
            frame.push_back(static_cast<std::uint8_t>(units[next] & 0x7F));
        }
        frame.push_back(0xF7);
        pipeline.consume(frame);
    } while (next < units.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Pipeline pipeline;
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    if (data[0] & 1) {
        feedFrames(pipeline, std::span<const std::uint8_t>(data + 1, size - 1));
    } else if (data[0] & 2) {
        for (int i = 0; i <= data[1]; ++i) feedFrames(pipeline, rest);
    } else {
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        feedText(pipeline, std::size_t{data[1]} + 1, text);
        // The same text again: state left by the first reply must not matter.
        feedText(pipeline, 4096, text);
    }
    return 0;
}
