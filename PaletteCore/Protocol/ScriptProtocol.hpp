#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexmoor {

// Constants shared by the app and the MIDI Remote script it generates. The
// frames are a wire format: the script decodes exactly these bytes.
struct ScriptProtocol {
    ScriptProtocol() = delete;

    // Protocol version spoken by this app; the script must declare the same.
    static constexpr std::int64_t proto = 2;
    // Revision of the script template this app expects.
    static constexpr std::int64_t scriptRev = 3;
    // Second byte of every frame: the SysEx id reserved for non-commercial use.
    static constexpr std::uint8_t manufacturerID = 0x7D;
    static constexpr std::int64_t bankSize = 128;
    // Command ids a script can carry: 0...8191.
    static constexpr std::int64_t maxCommandIDs = 8192;
    static constexpr std::int64_t maxQueuedItems = 256;
    static constexpr std::string_view contextPageName = "Commands";
    // Chunk codes of reply frames: more chunks follow, or the last one.
    static constexpr std::uint8_t replyMore = 0x11;
    static constexpr std::uint8_t replyLast = 0x10;
    // The ping request; the only frame without a tag.
    static constexpr std::array<std::uint8_t, 4> pingFrame = {0xF0, 0x7D, 0x03, 0xF7};
    // Ops of earlier protocol revisions: never sent and never named by `Op`.
    static constexpr std::array<std::uint8_t, 5> obsoleteOps = {0x01, 0x02, 0x04, 0x05, 0x06};

    // Op codes of request frames.
    enum class Op : std::uint8_t {
        ping = 0x03,
        run = 0x20,
        context = 0x21,
        slots = 0x22,
        pluginSet = 0x23,
        pluginClear = 0x24,
        slotSet = 0x25,
        pluginList = 0x26,
        availability = 0x27,
        inspect = 0x28,
        cancel = 0x2F,
    };
    static constexpr std::array<Op, 11> allOps = {
        Op::ping,    Op::run,        Op::context,      Op::slots,   Op::pluginSet, Op::pluginClear,
        Op::slotSet, Op::pluginList, Op::availability, Op::inspect, Op::cancel,
    };
    // Nothing for a byte no op has, the obsolete ones included.
    static std::optional<Op> opFromRawValue(std::uint8_t raw);

    // Whether a raw frame with this op byte is a request of this protocol:
    // the ping and the whole request range 0x20...0x2F, named or not. The
    // engine checks raw frames a user asks it to send against it.
    static constexpr bool isSendableRawOp(std::uint8_t raw) { return raw == 0x03 || (raw >= 0x20 && raw <= 0x2F); }
};

}  // namespace vexmoor
