#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vexmoor {

// A whole regular file mapped read-only into memory, its pages read in at
// once; the bytes stay valid for the life of the value, and a file renamed
// over this one leaves them as they were. Move-only.
class MappedFile {
public:
    // None when the file is missing, unreadable, empty or not a regular file.
    static std::optional<MappedFile> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vexmoor
