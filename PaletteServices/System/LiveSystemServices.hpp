#pragma once

#include "PaletteServices/System/SystemServices.hpp"

#include <string_view>

namespace vexmoor {

// The desktop's own opener (xdg-open), started with an argument vector,
// never through a shell; the footprint from /proc.
class LiveSystemServices final : public SystemServices {
public:
    // `opener` is the program run with the address or folder as its one
    // argument, looked up in PATH unless it holds a slash.
    explicit LiveSystemServices(std::string opener = "xdg-open") : opener_(std::move(opener)) {}

    bool openURL(const std::string& url) override;
    bool openFolder(const std::filesystem::path& folder) override;
    std::optional<std::uint64_t> physicalFootprintBytes() override;

private:
    bool open(const std::string& target);

    std::string opener_;
};

// True for text that begins with a URL scheme (a letter, then letters,
// digits, "+", "-" or ".", then ":"), so it cannot pass for an option.
bool hasURLScheme(std::string_view text);

// The resident bytes of /proc/<pid>/statm text (its second field, in
// pages); none for text that is not two whole numbers.
std::optional<std::uint64_t> residentBytesFromStatm(std::string_view statm, std::uint64_t pageSize);

}  // namespace vexmoor
