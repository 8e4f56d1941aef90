#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <stdexcept>
#include <string>

namespace vexmoor {

// The error codes shared by the script protocol, execution outcomes and
// control-socket responses. Their order is their number (0...22).
enum class PaletteErrorCode {
    notConnected,
    scriptOutdated,
    hashMismatch,
    unknownId,
    obsoleteOp,
    bindFailed,
    noTrack,
    trackChanged,
    noInserts,
    noInstrumentSlot,
    slotOccupied,
    noFreeSlot,
    pluginRejected,
    pluginUnknown,
    apiUnavailable,
    queueFull,
    timeout,
    cancelled,
    cubaseQuit,
    multipleInstances,
    catalogMissing,
    documentsDenied,
    portsBusy,
};

template <>
struct EnumTraits<PaletteErrorCode> {
    static constexpr std::string_view typeName = "PaletteErrorCode";
    static constexpr EnumCase<PaletteErrorCode> cases[] = {
        {PaletteErrorCode::notConnected, "notConnected"},
        {PaletteErrorCode::scriptOutdated, "scriptOutdated"},
        {PaletteErrorCode::hashMismatch, "hashMismatch"},
        {PaletteErrorCode::unknownId, "unknownId"},
        {PaletteErrorCode::obsoleteOp, "obsoleteOp"},
        {PaletteErrorCode::bindFailed, "bindFailed"},
        {PaletteErrorCode::noTrack, "noTrack"},
        {PaletteErrorCode::trackChanged, "trackChanged"},
        {PaletteErrorCode::noInserts, "noInserts"},
        {PaletteErrorCode::noInstrumentSlot, "noInstrumentSlot"},
        {PaletteErrorCode::slotOccupied, "slotOccupied"},
        {PaletteErrorCode::noFreeSlot, "noFreeSlot"},
        {PaletteErrorCode::pluginRejected, "pluginRejected"},
        {PaletteErrorCode::pluginUnknown, "pluginUnknown"},
        {PaletteErrorCode::apiUnavailable, "apiUnavailable"},
        {PaletteErrorCode::queueFull, "queueFull"},
        {PaletteErrorCode::timeout, "timeout"},
        {PaletteErrorCode::cancelled, "cancelled"},
        {PaletteErrorCode::cubaseQuit, "cubaseQuit"},
        {PaletteErrorCode::multipleInstances, "multipleInstances"},
        {PaletteErrorCode::catalogMissing, "catalogMissing"},
        {PaletteErrorCode::documentsDenied, "documentsDenied"},
        {PaletteErrorCode::portsBusy, "portsBusy"},
    };
};

// A code thrown as an error in its own right.
class PaletteError : public std::runtime_error, public Transferable<PaletteError> {
public:
    explicit PaletteError(PaletteErrorCode code) : std::runtime_error(std::string(toString(code))), code_(code) {}
    PaletteErrorCode code() const noexcept { return code_; }

private:
    PaletteErrorCode code_;
};

}  // namespace vexmoor
