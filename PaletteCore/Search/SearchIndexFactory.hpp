#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/Synonyms.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// Builds the search index of everything the palette offers: the catalog's
// commands and plug-ins, the user's macros and chains, and the app's own
// actions, leaving out what the user hid.
class SearchIndexFactory {
public:
    SearchIndexFactory() = delete;

    using MenuPaths = std::unordered_map<CommandKey, std::vector<std::string>>;

    // Whether the desktop lets the app read Cubase's menus. Where it does
    // not, "Build Menu Map" could only fail, so the palette does not offer it.
    enum class MenuMapOffer { offered, unavailable };
    // The offer on a desktop with or without an Accessibility interface.
    static MenuMapOffer menuMapOffer(bool offersAccessibility) {
        return offersAccessibility ? MenuMapOffer::offered : MenuMapOffer::unavailable;
    }

    // Commands, plug-ins, macros and chains in the order given, then the
    // offered app actions, which cannot be hidden. A hidden category hides
    // key commands only. Throws SearchIndexError for an input too large
    // for the index's 32-bit columns.
    static SearchIndex make(const Catalog& catalog, const Library& library, const std::vector<UserMacro>& macros,
                            const std::vector<PluginChain>& chains, const MenuPaths& menuPaths,
                            const Synonyms& synonyms, MenuMapOffer menuMap = MenuMapOffer::offered);

    // The app actions the palette offers, in their order: all nine, or all
    // but Build Menu Map where the menu map is unavailable. The app's index
    // and offline `find` both take them from here.
    static std::vector<AppAction> offeredActions(MenuMapOffer menuMap);

    // The display title of an app action in the app's language.
    static std::string title(AppAction action);
};

}  // namespace vexmoor
