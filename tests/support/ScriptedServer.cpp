#include "support/ScriptedServer.hpp"

#include "PaletteServices/System/UnixSocket.hpp"

#include <sys/socket.h>
#include <cerrno>
#include <stdexcept>

namespace vexmoor::test {

ScriptedServer::ScriptedServer(const std::filesystem::path& socketPath, std::function<void(int fd)> script)
    : listener_(UnixSocket::makeStreamSocket()) {
    std::filesystem::create_directories(socketPath.parent_path());
    // Any path length, as the app binds it.
    const auto place = UnixSocketPlace::open(socketPath.string());
    const auto& address = place.address();
    if (::bind(listener_.get(), address.get(), address.length) < 0 || ::listen(listener_.get(), 4) < 0)
        throw std::runtime_error("cannot listen");
    thread_ = std::thread([this, script = std::move(script)] {
        // Close-on-exec: tests that start programs must not hand them the peer.
        FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection) script(connection.get());
    });
}

ScriptedServer::~ScriptedServer() {
    // Ends an accept that no client came for.
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string readLine(int fd) {
    std::string line;
    char byte = 0;
    while (::recv(fd, &byte, 1, 0) == 1) {
        if (byte == '\n') return line;
        line += byte;
    }
    return line;
}

}  // namespace vexmoor::test
