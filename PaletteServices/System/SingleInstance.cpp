#include "PaletteServices/System/SingleInstance.hpp"

#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <cerrno>

namespace vexmoor {
namespace {

// Connects with `connect` and closes at once: nothing is sent.
template <class Connect>
bool answers(Connect connect) {
    FileDescriptor socket;
    try {
        socket = UnixSocket::makeStreamSocket();
    } catch (const CLISocketError&) {
        return false;
    }
    try {
        connect(socket);
        return true;
    } catch (const CLISocketError& error) {
        // An unusable path is nobody; of the failed connections only a
        // refusal or a missing file is.
        const auto* posix = error.as<CLISocketError::Posix>();
        return posix && posix->errorNumber != ECONNREFUSED && posix->errorNumber != ENOENT;
    }
}

}  // namespace

bool SingleInstance::isAnotherInstanceRunning(std::string_view socketPath) {
    return answers([&](const FileDescriptor& socket) { UnixSocket::connect(socket, socketPath, probeTimeout); });
}

bool SingleInstance::isAnotherInstanceRunning(const UnixSocketPlace& place) {
    return answers([&](const FileDescriptor& socket) { UnixSocket::connect(socket, place.address(), probeTimeout); });
}

}  // namespace vexmoor
