#pragma once

#include <utility>

namespace vexmoor {

// Owns one open POSIX descriptor and closes it when it goes away. Move-only,
// so no descriptor is closed twice.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Closes now and gives close's result; errno tells why it failed. The
    // descriptor is gone either way (Linux never keeps it after close).
    int close() noexcept;
    // Closes, ignoring the result.
    void reset() noexcept;

private:
    int fd_ = -1;
};

}  // namespace vexmoor
