#include "PaletteServices/Accessibility/AXClient.hpp"

#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Accessibility/MenuTitle.hpp"

namespace vexmoor {
namespace {

const AXReadError noValue{AXError::noValue};

// The value of a successful copy, or the failure to report.
AXResult<AXValue> copied(const AXClient& client, const AXElement& of, std::string_view attribute) {
    AXCopyResult result = client.copyAttributeValue(of, attribute);
    if (result.status != AXError::success) return AXReadError(result.status);
    if (!result.value) return noValue;
    return std::move(*result.value);
}

template <class T>
AXResult<T> typed(AXResult<AXValue> value) {
    if (!value.ok()) return value.error();
    if (auto* found = std::get_if<T>(&value.value().value)) return std::move(*found);
    return noValue;
}

AXElement withTimeout(AXElement element, float timeout) {
    element.setMessagingTimeout(timeout);
    return element;
}

}  // namespace

AXResult<std::string> AXClient::string(const AXElement& of, std::string_view attribute) const {
    return typed<std::string>(copied(*this, of, attribute));
}

AXResult<bool> AXClient::boolean(const AXElement& of, std::string_view attribute) const {
    return typed<bool>(copied(*this, of, attribute));
}

AXResult<AXElement> AXClient::element(const AXElement& of, std::string_view attribute) const {
    auto found = typed<AXElement>(copied(*this, of, attribute));
    if (!found.ok()) return found;
    return withTimeout(std::move(found).value(), timeout);
}

AXResult<std::vector<AXElement>> AXClient::elements(const AXElement& of, std::string_view attribute) const {
    auto value = copied(*this, of, attribute);
    if (!value.ok()) return value.error();
    std::vector<AXElement> out;
    const auto* list = std::get_if<std::vector<AXValue>>(&value.value().value);
    if (!list) return out;
    out.reserve(list->size());
    for (const auto& item : *list) {
        const auto* element = std::get_if<AXElement>(&item.value);
        // One foreign value makes the whole list unusable as elements.
        if (!element) return std::vector<AXElement>{};
        out.push_back(withTimeout(*element, timeout));
    }
    return out;
}

AXResult<AXSize> AXClient::size(const AXElement& of) const {
    return typed<AXSize>(copied(*this, of, AXAttribute::size));
}

AXResult<std::optional<AXElement>> AXClient::menuItem(const AXElement& root, const MenuPath& path) const {
    std::optional<AXElement> current = root;
    for (const auto& component : path) {
        auto next = child(*current, component);
        if (!next.ok() || !next.value()) return next;
        current = std::move(next).value();
    }
    return current;
}

AXResult<std::optional<AXElement>> AXClient::child(const AXElement& of, std::string_view component) const {
    if (component.ends_with('*')) {
        const std::string_view prefix = component.substr(0, component.size() - 1);
        return firstChild(of, [prefix](std::string_view title) { return unicode::hasCharacterPrefix(title, prefix); });
    }
    const std::string wanted = MenuTitle::normalized(component);
    return firstChild(of, [&wanted](std::string_view title) { return MenuTitle::normalized(title) == wanted; });
}

AXResult<std::optional<AXElement>> AXClient::firstChild(const AXElement& of, const TitlePredicate& accepts) const {
    auto children = elements(of, AXAttribute::children);
    if (!children.ok()) return children.error();
    for (const auto& item : children.value()) {
        // A failed role read is no reason to skip the item: it may still
        // have a title.
        if (auto role = string(item, AXAttribute::role); role.ok() && role.value() == axMenuRole) {
            auto found = firstChild(item, accepts);
            if (!found.ok() || found.value()) return found;
            continue;
        }
        auto title = string(item, AXAttribute::title);
        if (!title.ok()) {
            if (isFatal(title.code())) return title.error();
            continue;
        }
        if (accepts(title.value())) return std::optional<AXElement>(item);
    }
    return std::optional<AXElement>();
}

AXResult<std::vector<AXTitledElement>> AXClient::topLevelMenus(const AXElement& menuBar) const {
    auto children = elements(menuBar, AXAttribute::children);
    if (!children.ok()) return children.error();
    std::vector<AXTitledElement> menus;
    for (const auto& item : children.value()) {
        auto title = string(item, AXAttribute::title);
        if (!title.ok()) {
            if (isFatal(title.code())) return title.error();
            continue;
        }
        if (title.value().empty()) continue;
        menus.push_back({.title = std::move(title).value(), .element = item});
    }
    return menus;
}

void AXClient::walkMenu(const AXElement& of, const MenuPath& path, int depth, int maxDepth,
                        std::vector<MenuEntry>& entries) const {
    // A fatal status ends the whole walk; anything else means "not here".
    const auto orNothing = [](auto result) {
        if (!result.ok() && isFatal(result.code())) throw result.error();
        return result;
    };
    auto children = orNothing(elements(of, AXAttribute::children));
    if (!children.ok()) return;
    for (const auto& item : children.value()) {
        // A menu container adds neither a title nor a level.
        if (auto role = orNothing(string(item, AXAttribute::role)); role.ok() && role.value() == axMenuRole) {
            walkMenu(item, path, depth, maxDepth, entries);
            continue;
        }
        auto title = orNothing(string(item, AXAttribute::title));
        if (!title.ok() || title.value().empty()) continue;
        auto below = orNothing(elements(item, AXAttribute::children));
        MenuPath itemPath = path;
        itemPath.push_back(std::move(title).value());
        if (depth < maxDepth && below.ok() && !below.value().empty()) {
            walkMenu(item, itemPath, depth + 1, maxDepth, entries);
            continue;
        }
        auto enabled = orNothing(boolean(item, AXAttribute::enabled));
        entries.push_back({.path = std::move(itemPath), .isEnabled = enabled.ok() && enabled.value()});
    }
}

AXResult<std::optional<AXElement>> AXClient::mainWindow(const AXElement& application) const {
    const auto hasArea = [this](const AXElement& window) {
        auto size = this->size(window);
        return size.ok() && size.value().width > 0 && size.value().height > 0;
    };
    if (auto main = element(application, AXAttribute::mainWindow); main.ok() && hasArea(main.value()))
        return std::optional<AXElement>(main.value());
    auto windows = elements(application, AXAttribute::windows);
    if (!windows.ok()) return windows.error();
    for (const auto& window : windows.value()) {
        auto isMain = boolean(window, AXAttribute::main);
        if (isMain.ok() && isMain.value() && hasArea(window)) return std::optional<AXElement>(window);
    }
    return std::optional<AXElement>();
}

}  // namespace vexmoor
