#include "PaletteCore/Support/FileDescriptor.hpp"

#include <unistd.h>
#include <cerrno>

namespace vexmoor {

int FileDescriptor::close() noexcept {
    if (fd_ < 0) return 0;
    // Not retried on EINTR: on Linux the descriptor is already released.
    return ::close(std::exchange(fd_, -1));
}

void FileDescriptor::reset() noexcept {
    if (fd_ < 0) return;
    const int saved = errno;
    ::close(std::exchange(fd_, -1));
    errno = saved;
}

}  // namespace vexmoor
