#include "PaletteServices/Cubase/ProcessInfo.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <string>

namespace vexmoor::ProcessInfo {
namespace {

std::string procPath(std::int32_t pid, std::string_view leaf) {
    return "/proc/" + std::to_string(pid) + (leaf.empty() ? "" : "/") + std::string(leaf);
}

// At most `limit` bytes from the start of a file.
std::optional<std::string> readPrefix(const std::string& path, std::size_t limit) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    return fileio::readUpTo(fd.get(), limit);
}

}  // namespace

std::optional<std::uint64_t> startTimeFromStat(std::string_view stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Field 3 (the state) follows the name; field 22 is 19 fields later.
    for (int field = 3; field <= 22; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::uint64_t value = 0;
            const auto [ptr, error] = std::from_chars(rest.data(), rest.data() + end, value);
            if (error != std::errc() || ptr != rest.data() + end) return std::nullopt;
            return value;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> elfMachine(std::string_view header) {
    if (header.size() < 20 || header.substr(0, 4) !=
                                  "\x7f"
                                  "ELF")
        return std::nullopt;
    const auto low = static_cast<unsigned char>(header[18]);
    const auto high = static_cast<unsigned char>(header[19]);
    switch (header[5]) {  // EI_DATA
        case 1:
            return static_cast<std::uint16_t>(low | (high << 8));
        case 2:
            return static_cast<std::uint16_t>((low << 8) | high);
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> startTime(std::int32_t pid) {
    // The name is at most 16 bytes: the start time lies well within 1 KiB.
    const auto stat = readPrefix(procPath(pid, "stat"), 1024);
    if (!stat) return std::nullopt;
    return startTimeFromStat(*stat);
}

std::optional<std::uint32_t> owner(std::int32_t pid) {
    struct stat st {};
    if (::stat(procPath(pid, "").c_str(), &st) != 0) return std::nullopt;
    return st.st_uid;
}

std::optional<CubaseArchitecture> executableArchitecture(std::int32_t pid) {
    const auto header = readPrefix(procPath(pid, "exe"), 20);
    if (!header) return std::nullopt;
    const auto machine = elfMachine(*header);
    if (!machine) return std::nullopt;
    return cubaseArchitectureFromELFMachine(*machine);
}

}  // namespace vexmoor::ProcessInfo
