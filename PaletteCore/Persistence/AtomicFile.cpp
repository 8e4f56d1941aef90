#include "PaletteCore/Persistence/AtomicFile.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Writes `data` to a fresh temporary sibling of `url`, flushed and closed;
// its status in `status` when asked.
fs::path stage(std::string_view data, const fs::path& url, std::uint16_t permissions,
               struct stat* status = nullptr) {
    const fs::path folder = fileio::folderOf(url);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) fileio::createFolders(folder);

    const fs::path temporary = fileio::hiddenSibling(url, "tmp");
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions));
    if (!fd) throw PersistenceError::io("open", temporary.string(), errno);

    const auto fail = [&](const char* operation, int errorNumber) {
        fd.reset();
        ::unlink(temporary.c_str());
        throw PersistenceError::io(operation, temporary.string(), errorNumber);
    };
    try {
        fileio::writeAll(fd.get(), data, temporary.string());
    } catch (const PersistenceError& e) {
        fail("write", e.as<PersistenceError::IO>()->errorNumber);
    }
    if (::fsync(fd.get()) != 0) fail("fsync", errno);
    if (status && ::fstat(fd.get(), status) != 0) fail("fstat", errno);
    if (fd.close() != 0) fail("close", errno);
    return temporary;
}

struct Committed {
    fs::path url;
    std::optional<fs::path> backup;
};

void rollBack(const std::vector<Committed>& committed) {
    // Failures are ignored: there is nothing better left to do.
    for (auto it = committed.rbegin(); it != committed.rend(); ++it) {
        if (it->backup)
            ::rename(it->backup->c_str(), it->url.c_str());
        else
            ::unlink(it->url.c_str());
    }
}

}  // namespace

struct stat AtomicFile::write(std::string_view data, const fs::path& url, std::uint16_t permissions) {
    struct stat status {};
    const fs::path temporary = stage(data, url, permissions, &status);
    if (::rename(temporary.c_str(), url.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw PersistenceError::io("rename", url.string(), error);
    }
    return status;
}

void AtomicFile::write(const std::vector<Item>& items, std::uint16_t permissions) {
    std::vector<fs::path> staged;
    staged.reserve(items.size());
    // Every staged file that is still there goes on every exit; after a
    // successful commit they were all renamed away.
    struct RemoveStaged {
        std::vector<fs::path>& files;
        ~RemoveStaged() {
            for (const auto& f : files) ::unlink(f.c_str());
        }
    } removeStaged{staged};

    for (const auto& item : items) staged.push_back(stage(item.data, item.url, permissions));

    std::vector<Committed> committed;
    committed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const fs::path& url = items[i].url;
        std::optional<fs::path> backup = fileio::hiddenSibling(url, "bak");
        if (::link(url.c_str(), backup->c_str()) != 0) {
            if (errno != ENOENT) {
                const int error = errno;
                rollBack(committed);
                throw PersistenceError::io("link", url.string(), error);
            }
            backup.reset();
        }
        if (::rename(staged[i].c_str(), url.c_str()) != 0) {
            const int error = errno;
            if (backup) ::unlink(backup->c_str());
            rollBack(committed);
            throw PersistenceError::io("rename", url.string(), error);
        }
        committed.push_back({url, std::move(backup)});
    }
    for (const auto& c : committed)
        if (c.backup) ::unlink(c.backup->c_str());
}

}  // namespace vexmoor
