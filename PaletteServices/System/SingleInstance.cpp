#include "PaletteServices/System/SingleInstance.hpp"

#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <cerrno>

namespace vexmoor {

bool SingleInstance::isAnotherInstanceRunning(std::string_view socketPath) {
    UnixSocketAddress address;
    FileDescriptor socket;
    try {
        address = UnixSocket::address(socketPath);
        socket = UnixSocket::makeStreamSocket();
    } catch (const CLISocketError&) {
        return false;
    }
    try {
        // Nothing is sent: the connection is closed as soon as it stands.
        UnixSocket::connect(socket, address, probeTimeout);
        return true;
    } catch (const CLISocketError& error) {
        const auto* posix = error.as<CLISocketError::Posix>();
        return !posix || (posix->errorNumber != ECONNREFUSED && posix->errorNumber != ENOENT);
    }
}

}  // namespace vexmoor
