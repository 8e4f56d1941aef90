#include "PaletteCore/Cubase/DirectoryListing.hpp"

#include "PaletteCore/Support/Hashing.hpp"

#include <chrono>

namespace vexmoor {

std::optional<std::vector<DirectoryEntry>> FileSystemDirectoryListing::entries(
    const std::filesystem::path& folder) const {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<DirectoryEntry> out;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        if (name.starts_with('.')) continue;
        DirectoryEntry entry{.name = std::move(name)};
        std::error_code statusError;
        const fs::file_status status = fs::status(path, statusError);
        if (!statusError && fs::exists(status)) {
            entry.isDirectory = fs::is_directory(status);
            std::error_code timeError;
            const fs::file_time_type time = fs::last_write_time(path, timeError);
            if (!timeError)
                entry.modificationDate =
                    std::chrono::floor<Date::duration>(std::chrono::file_clock::to_sys(time));
        }
        out.push_back(std::move(entry));
    }
    if (error) return std::nullopt;  // the listing broke off
    return out;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::DirectoryEntry>::operator()(const vexmoor::DirectoryEntry& entry) const noexcept {
    std::size_t seed = std::hash<std::string>{}(entry.name);
    vexmoor::hashAppend(seed, entry.isDirectory);
    vexmoor::hashCombine(seed, entry.modificationDate
                                   ? static_cast<std::size_t>(entry.modificationDate->time_since_epoch().count())
                                   : 0);
    return seed;
}
