#include "PaletteServices/MIDI/MIDITransportError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

std::string describe(const MIDITransportError::Value& value) {
    return std::visit(Overloaded{
                          [](const MIDITransportError::CoreMIDI& e) {
                              return CaseText("coreMIDI").add("operation", e.operation).add("status", e.status).str();
                          },
                          [](const MIDITransportError::PortsBusy&) { return std::string("portsBusy"); },
                          [](const MIDITransportError::Closed&) { return std::string("closed"); },
                      },
                      value);
}

}  // namespace

MIDITransportError::MIDITransportError(Value value)
    : std::runtime_error(describe(value)), value_(std::move(value)) {}

std::optional<PaletteErrorCode> MIDITransportError::paletteErrorCode() const {
    if (kind() == Kind::portsBusy) return PaletteErrorCode::portsBusy;
    return std::nullopt;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::MIDITransportError>::operator()(
    const vexmoor::MIDITransportError& error) const noexcept {
    using vexmoor::hashAppend;
    std::size_t seed = error.value().index();
    if (const auto* e = error.as<vexmoor::MIDITransportError::CoreMIDI>()) {
        hashAppend(seed, e->operation);
        hashAppend(seed, e->status);
    }
    return seed;
}
