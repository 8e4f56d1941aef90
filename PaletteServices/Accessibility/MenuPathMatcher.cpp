#include "PaletteServices/Accessibility/MenuPathMatcher.hpp"

#include "PaletteServices/Accessibility/MenuTitle.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

namespace vexmoor::MenuPathMatcher {
namespace {

bool beginsWith(const std::vector<std::string>& chain, const std::vector<std::string>& prefix) {
    return prefix.size() <= chain.size() && std::equal(prefix.begin(), prefix.end(), chain.begin());
}

std::vector<std::string> normalizedAll(std::span<const std::string> titles) {
    std::vector<std::string> out;
    out.reserve(titles.size());
    for (const auto& title : titles) out.push_back(MenuTitle::normalized(title));
    return out;
}

}  // namespace

std::map<CommandKey, MenuPath> match(const std::vector<Command>& commands, const std::vector<MenuPath>& menuPaths,
                                     const MenuHints& hints) {
    std::unordered_map<std::string, std::vector<std::size_t>> leaves;
    std::vector<std::vector<std::string>> parents(menuPaths.size());
    for (std::size_t i = 0; i < menuPaths.size(); ++i) {
        const auto& path = menuPaths[i];
        if (path.empty()) continue;
        leaves[MenuTitle::normalized(path.back())].push_back(i);
        parents[i] = normalizedAll(std::span(path).first(path.size() - 1));
    }

    std::map<std::string, std::vector<std::vector<std::string>>> normalizedHints;
    for (const auto& [category, paths] : hints) {
        auto& out = normalizedHints[category];
        for (const auto& path : paths) out.push_back(normalizedAll(path));
    }

    // Claims in command order; a position claimed twice is nobody's.
    std::vector<std::optional<std::size_t>> claims(commands.size());
    std::unordered_map<std::size_t, int> claimCount;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        const Command& command = commands[c];
        const auto hinted = normalizedHints.find(command.key.category);
        if (hinted == normalizedHints.end() || hinted->second.empty()) continue;

        std::set<std::string> names{MenuTitle::normalized(command.key.name), MenuTitle::normalized(command.title)};
        names.erase(std::string());
        std::set<std::size_t> candidates;
        for (const auto& name : names) {
            const auto filed = leaves.find(name);
            if (filed == leaves.end()) continue;
            for (std::size_t position : filed->second) {
                const auto& chain = parents[position];
                if (std::any_of(hinted->second.begin(), hinted->second.end(),
                                [&](const auto& hint) { return beginsWith(chain, hint); }))
                    candidates.insert(position);
            }
        }
        if (candidates.size() != 1) continue;
        claims[c] = *candidates.begin();
        ++claimCount[*candidates.begin()];
    }

    std::map<CommandKey, MenuPath> result;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        if (claims[c] && claimCount[*claims[c]] == 1) result[commands[c].key] = menuPaths[*claims[c]];
    }
    return result;
}

}  // namespace vexmoor::MenuPathMatcher
