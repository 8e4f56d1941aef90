#pragma once

#include "PaletteServices/System/SystemServices.hpp"

#include <vector>

namespace vexmoor {

// Records what it was asked to open and answers with the footprint it was
// given; every open succeeds unless `opens` is false.
class FakeSystemServices final : public SystemServices {
public:
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return opens;
    }
    bool openFolder(const std::filesystem::path& folder) override {
        openedFolders.push_back(folder);
        return opens;
    }
    std::optional<std::uint64_t> physicalFootprintBytes() override { return footprint; }

    bool opens = true;
    std::optional<std::uint64_t> footprint;
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> openedFolders;
};

}  // namespace vexmoor
