#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// A file's fingerprint from its metadata alone: if any field differs, the
// file changed.
struct FileIdentity {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    // Seconds since 1970 with the nanoseconds of st_mtim as the fraction;
    // compared exactly, so stores must give back the very same double.
    double mtime = 0;

    // stat (links followed); nothing when the file cannot be examined.
    static std::optional<FileIdentity> of(const std::filesystem::path& url);
    // Path (as given) to identity; paths without one are left out.
    static std::map<std::string, FileIdentity> snapshot(const std::vector<std::string>& paths);
    // Paths in only one map or whose identities differ, sorted ascending.
    static std::vector<std::string> changedPaths(const std::map<std::string, FileIdentity>& saved,
                                                 const std::map<std::string, FileIdentity>& current);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// {"inode", "size", "mtime"}, all required numbers. The writer gives the
// shortest text that reads back as the same double.
template <>
struct JSONCodec<FileIdentity> {
    static Json encode(const FileIdentity& identity);
    static FileIdentity decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::FileIdentity> {
    std::size_t operator()(const vexmoor::FileIdentity& identity) const noexcept;
};
