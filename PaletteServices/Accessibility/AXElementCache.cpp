#include "PaletteServices/Accessibility/AXElementCache.hpp"

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/Accessibility/SnapshotJob.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

namespace vexmoor {
namespace {

// Depth of a menu walk below the top-level menu's title.
constexpr int maxMenuDepth = 5;

}  // namespace

AXElementCache::AXElementCache(const Executor& queue, AXClient client) : queue_(queue), client_(std::move(client)) {}

void AXElementCache::checkQueue() const {
    if (!queue_.isCurrent()) invariantFailed(Log("accessibility"), "element cache used off the reader's queue");
}

std::optional<std::int32_t> AXElementCache::pid() const {
    checkQueue();
    return pid_;
}

void AXElementCache::target(std::int32_t pid) {
    checkQueue();
    if (pid_ == pid) return;
    pid_ = pid;
    forgetElements();
}

void AXElementCache::forgetElements() {
    application_.reset();
    menuBar_.reset();
    elementsByPath_.clear();
}

void AXElementCache::reset() {
    checkQueue();
    pid_.reset();
    forgetElements();
}

AXElement AXElementCache::applicationElement() {
    checkQueue();
    if (!application_) {
        AXElement application = client_.applicationElement(pid_.value_or(0));
        // Everything read below it inherits no time-out: set it here.
        application.setMessagingTimeout(client_.timeout);
        application_ = std::move(application);
    }
    return *application_;
}

AXResult<AXElement> AXElementCache::menuBarElement() {
    checkQueue();
    if (menuBar_) return *menuBar_;
    auto menuBar = client_.element(applicationElement(), AXAttribute::menuBar);
    if (menuBar.ok()) menuBar_ = menuBar.value();
    return menuBar;
}

AXResult<std::optional<AXElement>> AXElementCache::resolve(const MenuPath& path) {
    checkQueue();
    if (const auto cached = elementsByPath_.find(path); cached != elementsByPath_.end())
        return std::optional<AXElement>(cached->second);
    auto menuBar = menuBarElement();
    if (!menuBar.ok()) return menuBar.error();

    AXElement current = menuBar.value();
    std::size_t start = 0;
    for (std::size_t length = path.empty() ? 0 : path.size() - 1; length > 0; --length) {
        const auto cached = elementsByPath_.find(MenuPath(path.begin(), path.begin() + static_cast<long>(length)));
        if (cached != elementsByPath_.end()) {
            current = cached->second;
            start = length;
            break;
        }
    }
    for (std::size_t i = start; i < path.size(); ++i) {
        auto child = client_.child(current, path[i]);
        if (!child.ok() || !child.value()) return child;
        current = *child.value();
        elementsByPath_.insert_or_assign(MenuPath(path.begin(), path.begin() + static_cast<long>(i) + 1), current);
    }
    return std::optional<AXElement>(current);
}

AXResult<std::optional<AXElement>> AXElementCache::resolveFresh(std::int32_t pid, const MenuPath& path) {
    target(pid);
    applicationElement();
    return resolve(path);
}

std::optional<std::string> AXElementCache::mainWindowTitle(std::int32_t pid) {
    const auto attempt = [&]() -> AXResult<std::string> {
        target(pid);
        auto window = client_.mainWindow(applicationElement());
        if (!window.ok()) return window.error();
        if (!window.value()) return AXReadError(AXError::noValue);
        return client_.string(*window.value(), AXAttribute::title);
    };
    auto title = attempt();
    if (!title.ok() && title.code() == AXError::invalidUIElement) {
        forgetElements();
        title = attempt();
    }
    if (!title.ok()) return std::nullopt;
    return std::move(title).value();
}

void AXElementCache::readSnapshot(std::int32_t pid, const CubaseUITable& table, SnapshotJob& job) {
    const std::function<AXResult<bool>(const AXElement&)> readEnabled = [this](const AXElement& item) {
        return client_.boolean(item, AXAttribute::enabled);
    };
    for (const SelectionIndicator indicator : allCases<SelectionIndicator>()) {
        const auto path = table.indicatorPaths.find(indicator);
        if (path == table.indicatorPaths.end()) continue;
        if (auto enabled = readResult(pid, path->second, readEnabled); enabled.ok())
            job.recordIndicator(indicator, enabled.value());
    }
    if (auto title = mainWindowTitle(pid)) {
        const WindowKind kind = table.windowKind(*title);
        job.recordWindow(std::move(*title), kind);
    }
    const std::function<AXResult<std::string>(const AXElement&)> readTitle = [this](const AXElement& item) {
        return client_.string(item, AXAttribute::title);
    };
    if (auto undo = readResult(pid, table.undoPath, readTitle); undo.ok()) job.recordLastUndo(std::move(undo).value());
}

void AXElementCache::warmUp(std::int32_t pid, const std::vector<MenuPath>& paths) {
    for (const auto& path : paths) {
        if (resolveFresh(pid, path).code() != AXError::invalidUIElement) continue;
        forgetElements();
        (void)resolveFresh(pid, path);
    }
}

std::vector<std::optional<bool>> AXElementCache::enabledStates(std::int32_t pid, const std::vector<MenuPath>& paths) {
    const std::function<AXResult<bool>(const AXElement&)> readEnabled = [this](const AXElement& item) {
        return client_.boolean(item, AXAttribute::enabled);
    };
    std::vector<std::optional<bool>> states(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto enabled = readResult(pid, paths[i], readEnabled);
        // Cubase did not answer: asking about the rest would only wait more.
        if (enabled.code() == AXError::cannotComplete) break;
        if (enabled.ok()) states[i] = enabled.value();
    }
    return states;
}

std::vector<AXTitledElement> AXElementCache::topLevelMenus(std::int32_t pid, bool includeAppleMenu) {
    target(pid);
    applicationElement();
    const auto list = [this]() -> AXResult<std::vector<AXTitledElement>> {
        auto menuBar = menuBarElement();
        if (!menuBar.ok()) return menuBar.error();
        return client_.topLevelMenus(menuBar.value());
    };
    auto menus = list();
    if (!menus.ok() && menus.code() == AXError::invalidUIElement) {
        forgetElements();
        menus = list();
    }
    if (!menus.ok()) throw AXReaderError::menuBarUnavailable(axFailureKind(menus.code()));
    std::vector<AXTitledElement> out = std::move(menus).value();
    if (!includeAppleMenu && !out.empty() && out.front().title == "Apple") out.erase(out.begin());
    return out;
}

std::vector<MenuEntry> AXElementCache::walk(const AXElement& menu, const std::string& title) {
    checkQueue();
    std::vector<MenuEntry> entries;
    try {
        client_.walkMenu(menu, {title}, 1, maxMenuDepth, entries);
    } catch (const AXReadError& error) {
        if (error.code() == AXError::invalidUIElement) forgetElements();
        throw AXReaderError::menuBarUnavailable(axFailureKind(error.code()));
    }
    return entries;
}

}  // namespace vexmoor
