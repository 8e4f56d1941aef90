#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// A whole regular file mapped read-only into memory, its pages read in at
// once or as they are first read; the bytes stay valid for the life of the
// value, and a file renamed over this one leaves them as they were. Another
// program that cuts the file short under the mapping does not end the
// process: what it cut away reads as zeros from then on, and the value is
// no longer intact. Beyond 64 mappings at a time, or where a file cannot be
// mapped, it is read into memory instead. Move-only.
class MappedFile {
public:
    // Whether a file is worth mapping, told from its size and its first
    // `headSize` bytes (fewer in a shorter file), read plainly: a file
    // refused is read no further.
    struct Admission {
        std::size_t headSize = 0;
        std::function<bool(std::uint64_t size, std::string_view head)> accepts;
    };

    // When the pages come in: all when the file is mapped, or each when it
    // is first read, nothing read ahead: a caller that reads a few parts of
    // a large file brings in only those.
    enum class Paging { atOnce, asRead };

    // None when the file is missing, unreadable, empty, not a regular file
    // or not admitted.
    static std::optional<MappedFile> open(const std::filesystem::path& path, const Admission& admission,
                                          Paging paging = Paging::atOnce);
    static std::optional<MappedFile> open(const std::filesystem::path& path) { return open(path, Admission{}); }

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const {
        return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view(owned_);
    }
    // Whether the bytes are still the file's as opened: false once a read
    // met a part that another program cut away, and while the file's size
    // differs from theirs. Writes in place that keep the size go unseen.
    bool intact() const;

private:
    MappedFile() = default;
    void release() noexcept;

    void* data_ = nullptr;
    std::size_t size_ = 0;
    int guard_ = -1;     // the slot that answers faults in the mapping
    FileDescriptor fd_;  // the mapped file, for its size now
    std::string owned_;  // the bytes when not mapped
};

}  // namespace vexmoor
