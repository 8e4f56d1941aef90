/*
 * Gathers the palette's items from the catalog, the library, macros, plug-in chains and app
 * actions, and compiles them into a SearchIndex. Items go in a fixed order: commands, plug-ins,
 * macros, chains, then app actions. Item positions follow that order. The library drops hidden
 * items and supplies each item's aliases.
 */
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {
namespace {

// An item without an entry in the library's alias map gets no aliases. A found list is returned by
// value.
std::vector<std::string> aliasesOf(const Library& library, const ItemRef& ref) {
    auto it = library.aliases.find(ref);
    return it == library.aliases.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace

SearchIndex SearchIndexFactory::make(const Catalog& catalog, const Library& library,
                                     const std::vector<UserMacro>& macros, const std::vector<PluginChain>& chains,
                                     const MenuPaths& menuPaths, const Synonyms& synonyms, MenuMapOffer menuMap) {
    const std::vector<AppAction> actions = offeredActions(menuMap);
    std::vector<SearchItem> items;
    // Reserves enough room for the case where nothing is hidden. Hidden items just leave the extra
    // capacity unused.
    items.reserve(catalog.commands.size() + catalog.plugins.size() + macros.size() + chains.size() + actions.size());

    for (const Command& command : catalog.commands) {
        const ItemRef ref = ItemRef::command(command.key);
        if (library.isHidden(ref)) continue;
        // A command with no recorded menu path still becomes an item, with an empty path.
        auto path = menuPaths.find(command.key);
        items.push_back(SearchItem::command(command, aliasesOf(library, ref),
                                            path == menuPaths.end() ? std::vector<std::string>{} : path->second));
    }
    // For anything but a command, isHidden only asks whether the item itself
    // is listed.
    for (const Plugin& plugin : catalog.plugins) {
        const ItemRef ref = ItemRef::plugin(plugin.uid);
        if (!library.isHidden(ref)) items.push_back(SearchItem::plugin(plugin, aliasesOf(library, ref)));
    }
    for (const UserMacro& macro : macros) {
        const ItemRef ref = ItemRef::macro(macro.id);
        if (!library.isHidden(ref)) items.push_back(SearchItem::macro(macro, aliasesOf(library, ref)));
    }
    for (const PluginChain& chain : chains) {
        const ItemRef ref = ItemRef::chain(chain.id);
        if (!library.isHidden(ref)) items.push_back(SearchItem::chain(chain, aliasesOf(library, ref)));
    }
    // App actions skip the hidden check, so a hidden-listed action stays in the index; only their
    // aliases come from the library.
    for (AppAction action : actions)
        items.push_back(SearchItem::app(action, title(action), aliasesOf(library, ItemRef::app(action))));

    // Uses the default column limit. A SearchIndexError thrown when a count outgrows its column
    // propagates out of make.
    return SearchIndex(std::move(items), synonyms);
}

std::vector<AppAction> SearchIndexFactory::offeredActions(MenuMapOffer menuMap) {
    std::vector<AppAction> offered;
    // Keeps the order of allCases. With any offer other than offered, the result is every action
    // except buildMenuMap.
    for (AppAction action : allCases<AppAction>())
        if (action != AppAction::buildMenuMap || menuMap == MenuMapOffer::offered) offered.push_back(action);
    return offered;
}

std::string SearchIndexFactory::title(AppAction action) {
    switch (action) {
        case AppAction::openSettings:
            return L("Vexmoor Settings");
        case AppAction::regenerate:
            return L("Regenerate Catalog and Script");
        case AppAction::startRecording:
            return L("Record Macro");
        case AppAction::stopRecording:
            return L("Stop Recording Macro");
        case AppAction::showHelp:
            return L("Vexmoor Help");
        case AppAction::buildMenuMap:
            return L("Build Menu Map");
        case AppAction::openDataFolder:
            return L("Open Vexmoor Data Folder");
        case AppAction::openLog:
            return L("Open Vexmoor Diagnostics");
        case AppAction::quit:
            return L("Quit Vexmoor");
    }
    // Reached for a value the switch does not name; such an action gets an empty title.
    return {};
}

}  // namespace vexmoor
