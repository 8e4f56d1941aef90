#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// POSIX helpers shared by the writers and readers of the data folder.
namespace vexmoor::fileio {

// Creates `folder` and every missing parent, each with mode 0700. An existing
// folder is left as it is. Fails with the platform's file error.
void createFolders(const std::filesystem::path& folder);

// The folder that holds `file` ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// ".<name>.<UUID>.<suffix>" beside `file`: a fresh hidden sibling name.
std::filesystem::path hiddenSibling(const std::filesystem::path& file, std::string_view suffix);
// The name of the file a hidden sibling with `suffix` stands for
// ("settings.json" for ".settings.json.<UUID>.tmp"); none for another name.
std::optional<std::string> hiddenSiblingOf(std::string_view name, std::string_view suffix);

// Writes every byte, retrying EINTR and short writes. Fails with
// PersistenceError io("write", path, errno).
void writeAll(int fd, std::string_view data, const std::string& path);

// The whole content of a file, or the errno that stopped reading it.
struct FileContents {
    std::string data;
    int errorNumber = 0;  // 0 when read
};
// Without a bound: for the app's own resources and the system's /proc
// files only. Every file of the data, config and cache folders, and every
// file from outside, goes through openBounded or readBoundedFile.
FileContents readWholeFile(const std::filesystem::path& path);

// The one rule for opening a file that someone else may have put in place
// (a document of the data, config or cache folder, Cubase's files, the
// user's): opened without blocking, so that a FIFO or device under the
// name cannot hold the caller, then admitted only as a regular file of at
// most `limit` bytes. A folder fails with EISDIR, anything else that is not
// a regular file with EINVAL, a larger file with EFBIG; the descriptor is
// then closed. Nothing is read.
struct BoundedRead {
    bool followLinks = true;  // false: a symbolic link fails with ELOOP
};
struct OpenedFile {
    FileDescriptor fd;    // open only when admitted
    int errorNumber = 0;  // 0 when admitted
    std::uint64_t size = 0;
};
// `flags` are the access mode and O_APPEND; the rule adds O_NONBLOCK and
// O_CLOEXEC and never creates.
OpenedFile openBounded(const std::filesystem::path& path, std::size_t limit, int flags = O_RDONLY,
                       BoundedRead options = {});
// The rule's checks on a descriptor the caller opened without blocking:
// 0, or the errno of the refusal; the file's size in `size`.
int admitRegularFile(int fd, std::size_t limit, std::uint64_t* size = nullptr);

// The whole content of a file admitted by the rule above. One that grows
// past the limit while read fails with EFBIG too.
FileContents readBoundedFile(const std::filesystem::path& path, std::size_t limit, BoundedRead options = {});
// The same checks and read on a descriptor the caller opened (non-blocking)
// and may have checked further.
FileContents readBoundedFile(int fd, std::size_t limit);

// The bytes of a file admitted by the rule, read in pieces of at most
// 64 KiB for a caller that only passes over them (a checksum): its memory
// stays the same whatever the file's size. One that grows past `limit`
// while read fails with EFBIG.
class PieceReader {
public:
    PieceReader(int fd, std::size_t limit) : fd_(fd), limit_(limit) {}
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece, valid until the next call; empty at the end of the
    // file or once reading failed.
    std::string_view next();
    // The errno that stopped reading; 0 so far.
    int errorNumber() const { return errorNumber_; }

private:
    int fd_;
    std::size_t limit_;
    std::size_t read_ = 0;
    int errorNumber_ = 0;
    char buffer_[64 * 1024];
};

// A refusal or read failure in the log's words: the rule's EINVAL and
// EFBIG by what they mean here, any other errno by the system's message.
std::string readFailure(int errorNumber);

// Up to `count` bytes of `fd` from `offset`, fewer at the end of the file;
// none on a read error. The descriptor's own offset stays.
std::optional<std::string> readUpTo(int fd, std::size_t count, off_t offset = 0);

// The platform's file error of a failed read, told apart from a folder that
// could not be made, so that the user reads which of the two went wrong.
class ReadError : public std::filesystem::filesystem_error, public Transferable<ReadError> {
public:
    using std::filesystem::filesystem_error::filesystem_error;
};

// Throws ReadError, as the readers pass it on.
[[noreturn]] void throwReadError(const std::filesystem::path& path, int errorNumber);

}  // namespace vexmoor::fileio
