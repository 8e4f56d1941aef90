#pragma once

#include "PaletteCore/Support/ISODate.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// One child of a listed folder.
struct DirectoryEntry {
    std::string name;  // last path component, as the file system spells it
    bool isDirectory = false;
    std::optional<Date> modificationDate;  // absent counts as the distant past

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// A shallow listing of one folder: every choice among Cubase's folders and
// files goes through it, so a listing held in memory can stand in.
class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;
    // The direct children in no particular order; nothing when the folder
    // cannot be listed (callers treat that like an empty folder).
    virtual std::optional<std::vector<DirectoryEntry>> entries(const std::filesystem::path& folder) const = 0;
};

// The listing of the real file system. Hidden entries (names beginning with
// a dot) are left out; symbolic links are followed, and a child whose
// properties cannot be read (a dangling link) is listed as a file without a
// date. Stateless.
class FileSystemDirectoryListing final : public DirectoryListing {
public:
    std::optional<std::vector<DirectoryEntry>> entries(const std::filesystem::path& folder) const override;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::DirectoryEntry> {
    std::size_t operator()(const vexmoor::DirectoryEntry& entry) const noexcept;
};
