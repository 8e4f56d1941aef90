/*
 * Fingerprints files by inode, size and modification time from stat, snapshots many paths at once,
 * and compares two snapshots to list what changed. Identities also round-trip through JSON and
 * hash in line with their equality.
 */
#include "PaletteCore/Persistence/FileIdentity.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <sys/stat.h>
#include <algorithm>

namespace vexmoor {

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& url) {
    struct stat st {};
    if (::stat(url.c_str(), &st) != 0) return std::nullopt;
    // Example: tv_sec 10 and tv_nsec 500000000 give an mtime of 10.5.
    return FileIdentity{
        .inode = static_cast<std::uint64_t>(st.st_ino),
        .size = static_cast<std::int64_t>(st.st_size),
        .mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1'000'000'000.0,
    };
}

std::map<std::string, FileIdentity> FileIdentity::snapshot(const std::vector<std::string>& paths) {
    std::map<std::string, FileIdentity> identities;
    // Paths that cannot be examined are skipped; insert_or_assign keeps a path listed twice only
    // once.
    for (const auto& path : paths)
        if (auto identity = of(path)) identities.insert_or_assign(path, *identity);
    return identities;
}

std::vector<std::string> FileIdentity::changedPaths(const std::map<std::string, FileIdentity>& saved,
                                                    const std::map<std::string, FileIdentity>& current) {
    // Both maps are sorted, so one merge pass yields the sorted union.
    std::vector<std::string> changed;
    auto s = saved.begin();
    auto c = current.begin();
    // Example: saved {a, b} and current {b, c} with b unchanged give [a, c]; a key on only one
    // side counts as changed.
    while (s != saved.end() || c != current.end()) {
        if (c == current.end() || (s != saved.end() && s->first < c->first)) {
            changed.push_back(s++->first);
        } else if (s == saved.end() || c->first < s->first) {
            changed.push_back(c++->first);
        } else {
            // A path in both maps is listed only when some field differs.
            if (!(s->second == c->second)) changed.push_back(s->first);
            ++s;
            ++c;
        }
    }
    return changed;
}

Json JSONCodec<FileIdentity>::encode(const FileIdentity& identity) {
    return JSONObjectWriter()
        .set("inode", identity.inode)
        .set("size", identity.size)
        .set("mtime", identity.mtime)
        .take();
}

FileIdentity JSONCodec<FileIdentity>::decode(const Json& json) {
    JSONObjectReader reader(json);
    // Each field is required, so a missing key makes decoding fail.
    return {
        .inode = reader.required<std::uint64_t>("inode"),
        .size = reader.required<std::int64_t>("size"),
        .mtime = reader.required<double>("mtime"),
    };
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::FileIdentity>::operator()(const vexmoor::FileIdentity& identity) const noexcept {
    // Hashes the same three fields that equality compares, so equal identities hash alike.
    std::size_t seed = 0;
    vexmoor::hashAppend(seed, identity.inode);
    vexmoor::hashAppend(seed, identity.size);
    vexmoor::hashAppend(seed, identity.mtime);
    return seed;
}
