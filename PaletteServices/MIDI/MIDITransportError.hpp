#pragma once

#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// The error of the MIDI ports. It has no texts of its own: its textual form
// (what()) is the case name with its payload, such as
//   coreMIDI(operation: "snd_seq_open", status: -2)
class MIDITransportError : public std::runtime_error, public Transferable<MIDITransportError> {
public:
    // A call of the platform's MIDI layer failed. On Linux `operation` names
    // the failing ALSA or socket call and `status` is the negative errno.
    struct CoreMIDI {
        std::string operation;
        std::int32_t status = 0;
        friend bool operator==(const CoreMIDI&, const CoreMIDI&) = default;
    };
    // Another process already holds this variant's ports.
    struct PortsBusy {
        friend bool operator==(const PortsBusy&, const PortsBusy&) = default;
    };
    // A send on ports that are not open.
    struct Closed {
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<CoreMIDI, PortsBusy, Closed>;
    enum class Kind { coreMIDI, portsBusy, closed };

    explicit MIDITransportError(Value value);

    static MIDITransportError coreMIDI(std::string operation, std::int32_t status) {
        return MIDITransportError(CoreMIDI{std::move(operation), status});
    }
    // The failed call's errno, made negative.
    static MIDITransportError posix(std::string operation, int errorNumber) {
        return coreMIDI(std::move(operation), -errorNumber);
    }
    static MIDITransportError portsBusy() { return MIDITransportError(PortsBusy{}); }
    static MIDITransportError closed() { return MIDITransportError(Closed{}); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    // portsBusy maps to the shared error code; the other cases to none.
    std::optional<PaletteErrorCode> paletteErrorCode() const;
    std::string description() const { return what(); }

    friend bool operator==(const MIDITransportError& a, const MIDITransportError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::MIDITransportError> {
    std::size_t operator()(const vexmoor::MIDITransportError& error) const noexcept;
};
