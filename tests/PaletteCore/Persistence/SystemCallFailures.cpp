#include "SystemCallFailures.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::atomic<int> preadError{0};
std::atomic<int> renameError{0};
std::string renameDestination;  // set before renameError, read after it

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    if (const int error = preadError.load()) {
        errno = error;
        return -1;
    }
    return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

extern "C" int rename(const char* from, const char* to) {
    if (const int error = renameError.load(); error && renameDestination == to) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace vexmoor::test {

SystemCallFailure SystemCallFailure::pread(int error) {
    preadError = error;
    return {};
}

SystemCallFailure SystemCallFailure::renameOnto(const std::filesystem::path& destination, int error) {
    renameDestination = destination.string();
    renameError = error;
    return {};
}

SystemCallFailure::~SystemCallFailure() {
    preadError = 0;
    renameError = 0;
}

}  // namespace vexmoor::test
