#pragma once

#include "PaletteServices/Accessibility/AXClient.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class Executor;
class SnapshotJob;

// The menu elements found so far for one Cubase process, so that a
// repeated read costs one message per item. Confined to the reader's
// queue: every operation checks that it runs there. The cache forgets its
// elements on a read for another process, on reset(), and when an element
// turns out dead (invalidUIElement); nothing expires by time.
class AXElementCache {
public:
    AXElementCache(const Executor& queue, AXClient client);

    const AXClient& client() const { return client_; }
    std::optional<std::int32_t> pid() const;

    // Adopts `pid`, forgetting everything when it is another process.
    void target(std::int32_t pid);
    AXElement applicationElement();
    AXResult<AXElement> menuBarElement();
    // The element at `path` from the longest cached prefix down; each step
    // found is cached under its prefix. An empty path is the menu bar.
    AXResult<std::optional<AXElement>> resolve(const MenuPath& path);
    // Applies `read` to the item at `path` (noValue when there is none),
    // once more from scratch when an element turned out dead.
    template <class T>
    AXResult<T> readResult(std::int32_t pid, const MenuPath& path,
                           const std::function<AXResult<T>(const AXElement&)>& read);
    std::optional<std::string> mainWindowTitle(std::int32_t pid);
    // Fills the job's progress read by read, so a caller that stops
    // waiting still has what was read.
    void readSnapshot(std::int32_t pid, const CubaseUITable& table, SnapshotJob& job);
    void warmUp(std::int32_t pid, const std::vector<MenuPath>& paths);
    // The "AXEnabled" state of each item; see AXReader::enabledStates.
    std::vector<std::optional<bool>> enabledStates(std::int32_t pid, const std::vector<MenuPath>& paths);
    // The menu bar's titled menus; a first menu titled "Apple" is left out
    // unless asked for. Throws AXReaderError.
    std::vector<AXTitledElement> topLevelMenus(std::int32_t pid, bool includeAppleMenu);
    // Every leaf of one top-level menu. Throws AXReaderError.
    std::vector<MenuEntry> walk(const AXElement& menu, const std::string& title);
    void reset();

private:
    void checkQueue() const;
    // Forgets the elements; the pid stays.
    void forgetElements();
    AXResult<std::optional<AXElement>> resolveFresh(std::int32_t pid, const MenuPath& path);

    const Executor& queue_;
    AXClient client_;
    std::optional<std::int32_t> pid_;
    std::optional<AXElement> application_;
    std::optional<AXElement> menuBar_;
    // Keyed by the path exactly as callers gave it.
    std::map<MenuPath, AXElement> elementsByPath_;
};

template <class T>
AXResult<T> AXElementCache::readResult(std::int32_t pid, const MenuPath& path,
                                       const std::function<AXResult<T>(const AXElement&)>& read) {
    const auto attempt = [&]() -> AXResult<T> {
        auto item = resolveFresh(pid, path);
        if (!item.ok()) return item.error();
        if (!item.value()) return AXReadError(AXError::noValue);
        return read(*item.value());
    };
    auto result = attempt();
    if (result.ok() || result.code() != AXError::invalidUIElement) return result;
    forgetElements();
    return attempt();
}

}  // namespace vexmoor
