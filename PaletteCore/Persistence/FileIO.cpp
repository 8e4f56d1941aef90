/*
 * POSIX helpers for the data folder: folders made with mode 0700, hidden sibling names that embed
 * a random UUID, full writes and bounded reads. Every bounded read takes one path: openBounded
 * opens without blocking, admitRegularFile checks the descriptor, and readAdmitted drains it
 * through a PieceReader that holds the same byte limit while reading. Failures come back as errno
 * values in FileContents or OpenedFile, or are thrown as filesystem errors, ReadError or
 * PersistenceError io.
 */
#include "PaletteCore/Persistence/FileIO.hpp"

#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

namespace vexmoor::fileio {
namespace {

constexpr mode_t folderMode = 0700;

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int errorNumber) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errorNumber, std::generic_category()));
}

// Reads a file already admitted at `size`; the size only reserves room,
// the limit still holds should the file grow while it is read.
FileContents readAdmitted(int fd, std::uint64_t size, std::size_t limit) {
    FileContents result;
    result.data.reserve(static_cast<std::size_t>(size));
    PieceReader reader(fd, limit);
    for (std::string_view piece; !(piece = reader.next()).empty();) result.data.append(piece);
    // A read error discards what was read and reports only the errno.
    if (reader.errorNumber() != 0) return {.errorNumber = reader.errorNumber()};
    return result;
}

}  // namespace

void createFolders(const std::filesystem::path& folder) {
    // Walk up to the first folder that exists, then create downwards, so
    // that only the folders made here get mode 0700.
    std::vector<std::filesystem::path> missing;
    // Example: for /a/b/c where only /a exists, missing becomes /a/b/c then /a/b, and the second
    // loop creates /a/b before /a/b/c; a relative path stops once parent_path is empty.
    for (auto p = folder.lexically_normal(); !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) throwFileError("cannot create folder", p, ENOTDIR);
            break;
        }
        if (errno != ENOENT) throwFileError("cannot create folder", p, errno);
        missing.push_back(p);
        // Stops at the root, which is its own parent, so the walk cannot loop forever.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), folderMode) != 0) {
            // Another process may have made it in the meantime.
            struct stat st {};
            if (errno == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            throwFileError("cannot create folder", *it, errno);
        }
        // mkdir's mode goes through the creation mask; the folder must end up 0700.
        if (::chmod(it->c_str(), folderMode) != 0) throwFileError("cannot set folder permissions", *it, errno);
    }
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    auto folder = file.parent_path();
    // Example: "notes.json" has an empty parent, so this gives ".".
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Example: /d/settings.json with suffix "tmp" gives /d/.settings.json.<UUID>.tmp; the random UUID
// keeps concurrent writers from sharing a name.
std::filesystem::path hiddenSibling(const std::filesystem::path& file, std::string_view suffix) {
    std::string name = ".";
    name += file.filename().string();
    name += '.';
    name += UUID::random().string();
    name += '.';
    name += suffix;
    return file.parent_path() / name;
}

std::optional<std::string> hiddenSiblingOf(std::string_view name, std::string_view suffix) {
    constexpr std::size_t uuidLength = 36;
    // ".", at least one character of the name, ".", the UUID, ".", the suffix.
    if (name.size() < 1 + 1 + 1 + uuidLength + 1 + suffix.size() || name.front() != '.' || !name.ends_with(suffix))
        return std::nullopt;
    name.remove_suffix(suffix.size());
    if (!name.ends_with('.')) return std::nullopt;
    name.remove_suffix(1);
    // The 36 characters before the suffix's dot must parse as a UUID, so a name that merely ends
    // in the suffix does not match.
    if (!UUID::parse(name.substr(name.size() - uuidLength))) return std::nullopt;
    name.remove_suffix(uuidLength);
    if (!name.ends_with('.')) return std::nullopt;
    name.remove_suffix(1);
    return std::string(name.substr(1));
}

void writeAll(int fd, std::string_view data, const std::string& path) {
    while (!data.empty()) {
        // An interrupted write is retried; a short write advances the view and loops for the rest.
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw PersistenceError::io("write", path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

FileContents readWholeFile(const std::filesystem::path& path) {
    return readBoundedFile(path, std::numeric_limits<std::size_t>::max());
}

OpenedFile openBounded(const std::filesystem::path& path, std::size_t limit, int flags, BoundedRead options) {
    const int noFollow = options.followLinks ? 0 : O_NOFOLLOW;
    // O_NONBLOCK lets a FIFO or device under the name open without waiting; O_NOFOLLOW is added
    // only when links are refused.
    OpenedFile opened{.fd = FileDescriptor(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | noFollow))};
    if (!opened.fd) {
        opened.errorNumber = errno;
        return opened;
    }
    opened.errorNumber = admitRegularFile(opened.fd.get(), limit, &opened.size);
    // A refused file is closed here, so an OpenedFile holds a descriptor only when errorNumber is
    // 0.
    if (opened.errorNumber != 0) opened.fd.reset();
    return opened;
}

int admitRegularFile(int fd, std::size_t limit, std::uint64_t* size) {
    struct stat st {};
    // fstat inspects the descriptor already open, so the checks apply to the very file that will
    // be read.
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // Example: limit 1024 and an st_size of 2000 give EFBIG; a negative size does too.
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

FileContents readBoundedFile(const std::filesystem::path& path, std::size_t limit, BoundedRead options) {
    const OpenedFile opened = openBounded(path, limit, O_RDONLY, options);
    if (!opened.fd) return {.errorNumber = opened.errorNumber};
    return readAdmitted(opened.fd.get(), opened.size, limit);
}

FileContents readBoundedFile(int fd, std::size_t limit) {
    std::uint64_t size = 0;
    if (const int refused = admitRegularFile(fd, limit, &size); refused != 0) return {.errorNumber = refused};
    return readAdmitted(fd, size, limit);
}

std::string_view PieceReader::next() {
    while (errorNumber_ == 0) {
        // One byte past the limit is enough to know the file grew past it.
        const std::size_t room = limit_ - std::min(limit_, read_);
        // Example: limit 100 with nothing read yet asks for 101 bytes; getting all 101 sets EFBIG
        // below.
        const ssize_t n = ::read(fd_, buffer_, room < sizeof buffer_ ? room + 1 : sizeof buffer_);
        if (n < 0) {
            // EINTR just retries; any other error is stored, which ends the loop and yields an
            // empty piece.
            if (errno != EINTR) errorNumber_ = errno;
            continue;
        }
        // Zero bytes means end of file, also reported as an empty piece but with errorNumber still
        // 0.
        if (n == 0) break;
        read_ += static_cast<std::size_t>(n);
        if (read_ > limit_) {
            errorNumber_ = EFBIG;
            break;
        }
        return {buffer_, static_cast<std::size_t>(n)};
    }
    return {};
}

std::string readFailure(int errorNumber) {
    switch (errorNumber) {
        // The rule uses these two codes for its own refusals, so they get messages of their own
        // rather than the system's.
        case EINVAL: return "not a regular file";
        case EFBIG: return "larger than any such file could be";
        default: return std::generic_category().message(errorNumber);
    }
}

std::optional<std::string> readUpTo(int fd, std::size_t count, off_t offset) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, count - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // Example: count 4096 on a 10-byte file reads 10, then pread returns 0 and the string is
        // cut to 10 bytes.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

void throwReadError(const std::filesystem::path& path, int errorNumber) {
    throw ReadError("cannot read file", path, std::error_code(errorNumber, std::generic_category()));
}

}  // namespace vexmoor::fileio
