#pragma once

#include <filesystem>

namespace vexmoor::test {

// Makes one system call fail while the value lives, where the kernel offers
// no way to: reading a file just opened, or renaming onto a name that could
// be linked. This test program's own pread and rename stand in for the C
// library's and are the plain calls otherwise. One at a time.
class SystemCallFailure {
public:
    // Every pread fails with `error`.
    static SystemCallFailure pread(int error);
    // A rename onto `destination` fails with `error`.
    static SystemCallFailure renameOnto(const std::filesystem::path& destination, int error);

    ~SystemCallFailure();
    SystemCallFailure(const SystemCallFailure&) = delete;
    SystemCallFailure& operator=(const SystemCallFailure&) = delete;

private:
    SystemCallFailure() = default;
};

}  // namespace vexmoor::test
