#pragma once

#include "PaletteCore/Cubase/DirectoryListing.hpp"

#include <filesystem>
#include <map>
#include <vector>

namespace vexmoor::test {

// Folders as the test lists them: a folder never set cannot be listed.
class FakeDirectoryListing final : public DirectoryListing {
public:
    void set(const std::filesystem::path& folder, std::vector<DirectoryEntry> entries) {
        folders_[folder.lexically_normal()] = std::move(entries);
    }
    std::optional<std::vector<DirectoryEntry>> entries(const std::filesystem::path& folder) const override {
        const auto found = folders_.find(folder.lexically_normal());
        if (found == folders_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::filesystem::path, std::vector<DirectoryEntry>> folders_;
};

}  // namespace vexmoor::test
