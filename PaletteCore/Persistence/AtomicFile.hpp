#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// Whole-file writes that a reader never sees half done: the new content is
// staged in a hidden sibling ".<name>.<UUID>.tmp", flushed, and renamed over
// the destination. Missing folders are made with mode 0700 (failing with the
// platform's file error); system calls fail with PersistenceError io.
class AtomicFile {
public:
    struct Item {
        std::string data;
        std::filesystem::path url;
    };

    // Replaces `url` with `data`. On failure the old file is untouched and no
    // temporary file is left. The new file gets a new inode and `permissions`
    // (through the creation mask). Its status, taken before it was put in
    // place, names these bytes even when another writer's file is renamed
    // over `url` right after.
    static struct stat write(std::string_view data, const std::filesystem::path& url, std::uint16_t permissions);

    // Replaces every destination or none: each old file is kept as a hard
    // link ".<name>.<UUID>.bak" until all renames succeeded, and put back if
    // one fails. No ".tmp" or ".bak" sibling is left behind.
    static void write(const std::vector<Item>& items, std::uint16_t permissions);
};

}  // namespace vexmoor
