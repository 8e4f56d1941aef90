/*
 * Answers the commands browser: it lists categories or search results from the engine's search
 * index, shows the selected command, and edits the library's hidden entries and aliases. Setters
 * fire a change only for a real difference. Every library edit goes through editLibrary, which
 * saves through the root model and then copies the engine's library back into the root whether the
 * save worked or not, so views always show what the engine holds.
 */
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/NaturalOrder.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"

#include <algorithm>

namespace vexmoor {

namespace {

std::optional<std::string> shortcutOf(const CommandKey& key, const ItemLookup& directory) {
    const Command* command = directory.command(key);
    // A command missing from the directory has no shortcut text.
    if (!command) return std::nullopt;
    return ShortcutFormatter::summary(command->keys);
}

}  // namespace

std::string_view CommandsBrowserModel::trimmedQuery(std::string_view query) {
    // Only spaces and tabs are trimmed; "  ab\t" gives "ab", and an all-blank query gives an empty
    // view.
    const auto first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = query.find_last_not_of(" \t");
    return query.substr(first, last - first + 1);
}

void CommandsBrowserModel::setQuery(std::string query) {
    if (query == query_) return;
    query_ = std::move(query);
    changed(Field::query);
}

void CommandsBrowserModel::setCategory(std::optional<std::string> category) {
    if (category == category_) return;
    category_ = std::move(category);
    changed(Field::category);
}

void CommandsBrowserModel::setSelection(std::optional<CommandKey> selection) {
    if (selection == selection_) return;
    selection_ = std::move(selection);
    changed(Field::selection);
}

void CommandsBrowserModel::setHidesMissing(bool hides) {
    if (hides == hidesMissing_) return;
    hidesMissing_ = hides;
    changed(Field::hidesMissing);
}

std::vector<CommandsBrowserModel::Category> CommandsBrowserModel::categories() const {
    const SearchIndex& index = root_.engine().searchIndex();
    std::vector<Category> result;
    result.reserve(index.categories().size());
    for (const std::string& name : index.categories())
        result.push_back({name, index.itemsInCategory(name).size()});
    return result;
}

// The category list shows only with a blank query and no chosen category.
bool CommandsBrowserModel::showsCategories() const { return trimmedQuery(query_).empty() && !category_; }

std::vector<CommandsBrowserModel::Row> CommandsBrowserModel::results() const {
    const SearchIndex& index = root_.engine().searchIndex();
    const ItemLookup& directory = root_.directory();
    const std::string_view query = trimmedQuery(query_);
    std::vector<Row> rows;
    const auto emit = [&](std::int32_t position) {
        // The position indexes index.items(); items that are not commands are skipped, so fewer
        // than maxRows rows can come back.
        const SearchItem& item = index.items()[static_cast<std::size_t>(position)];
        const CommandKey* key = item.ref.commandKey();
        if (!key) return;
        rows.push_back({*key, item.title, shortcutOf(*key, directory)});
    };

    if (query.empty()) {
        // With no query and no category the category list shows, so there are no rows.
        if (!category_) return rows;
        const auto& positions = index.itemsInCategory(*category_);
        // Without a query, rows keep the category's item order, capped at maxRows.
        const std::size_t count = std::min(positions.size(), maxRows);
        rows.reserve(count);
        for (std::size_t i = 0; i < count; ++i) emit(positions[i]);
        return rows;
    }

    // Search only the commands concerned, rather than everything and
    // filtering afterwards.
    SearchScope::ItemSet scope;
    for (const SearchItem& item : index.items()) {
        if (item.kind.tag() != SearchItem::Kind::Case::command) continue;
        if (category_ && item.category != *category_) continue;
        scope.insert(item.ref);
    }
    // No commands in scope means an empty result without searching.
    if (scope.empty()) return rows;
    const std::vector<TextMatch> matches = index.search(query, SearchScope::items(std::move(scope)));
    const std::size_t count = std::min(matches.size(), maxRows);
    rows.reserve(count);
    // Matches keep the search's ranking, capped at maxRows.
    for (std::size_t i = 0; i < count; ++i) emit(matches[i].item);
    return rows;
}

std::optional<Command> CommandsBrowserModel::selectedCommand() const {
    if (!selection_) return std::nullopt;
    const Command* command = root_.directory().command(*selection_);
    if (!command) return std::nullopt;
    return *command;
}

// This runs the whole search again on each call.
bool CommandsBrowserModel::showsNoMatches() const { return !showsCategories() && results().empty(); }

std::optional<Command> CommandsBrowserModel::shownCommand() const {
    // A selection kept while nothing matches is not shown.
    if (!selection_ || showsNoMatches()) return std::nullopt;
    return selectedCommand();
}

std::optional<std::vector<std::string>> CommandsBrowserModel::menuPath(const CommandKey& key) const {
    const auto& paths = root_.engine().menuPaths();
    const auto found = paths.find(key);
    if (found == paths.end()) return std::nullopt;
    return found->second;
}

CommandsBrowserModel::Reference CommandsBrowserModel::itemReference(const ItemRef& ref) const {
    const ItemLookup& directory = root_.directory();
    const bool exists = directory.exists(ref);
    return {.id = ref.storageKey(),
            .title = directory.title(ref),
            .subtitle = exists ? directory.subtitle(ref) : std::optional<std::string>(L("No longer exists")),
            .symbol = directory.symbol(ref),
            .isMissing = !exists};
}

std::vector<CommandsBrowserModel::Reference> CommandsBrowserModel::hiddenEntries() const {
    const ItemLookup& directory = root_.directory();
    std::vector<Reference> result;
    for (const Library::HiddenEntry& entry : root_.library().hidden) {
        // Hidden categories are always listed, whatever hidesMissing_ says.
        if (const auto* category = std::get_if<Library::HiddenEntry::Category>(&entry.value)) {
            result.push_back({.id = entry.storageKey(),
                              .title = category->name,
                              .subtitle = L("Category"),
                              .symbol = "folder",
                              .isMissing = false});
            continue;
        }
        const ItemRef& ref = std::get<ItemRef>(entry.value);
        // Hidden plug-ins are not listed here.
        if (ref.kind() == ItemRef::Kind::plugin) continue;
        if (hidesMissing_ && !directory.exists(ref)) continue;
        result.push_back(itemReference(ref));
    }
    return result;
}

std::vector<CommandsBrowserModel::AliasOwner> CommandsBrowserModel::aliasOwners() const {
    const ItemLookup& directory = root_.directory();
    std::vector<AliasOwner> result;
    for (const auto& [ref, aliases] : root_.library().aliases) {
        // Items whose alias list is empty are skipped.
        if (aliases.empty()) continue;
        if (hidesMissing_ && !directory.exists(ref)) continue;
        result.push_back({itemReference(ref), ref, aliases});
    }
    const NaturalOrder order;
    // Stable sort by natural order of titles, so equal titles keep the library's map order.
    std::ranges::stable_sort(result, [&](const AliasOwner& a, const AliasOwner& b) {
        return order.compare(a.reference.title, b.reference.title) < 0;
    });
    return result;
}

std::vector<std::string> CommandsBrowserModel::aliases(const ItemRef& ref) const {
    const auto& all = root_.library().aliases;
    const auto found = all.find(ref);
    return found == all.end() ? std::vector<std::string>() : found->second;
}

bool CommandsBrowserModel::editLibrary(const std::function<void(Library&)>& edit) {
    PaletteEngineAPI& engine = root_.engine();
    const bool saved = root_.save([&] { engine.updateLibrary(edit); });
    // Also after a refused save: the engine then holds what library.json holds.
    root_.setLibrary(engine.library());
    return saved;
}

void CommandsBrowserModel::hide(const CommandKey& key) {
    const auto entry = Library::HiddenEntry::item(ItemRef::command(key));
    const bool saved = editLibrary([&](Library& library) {
        // An entry already hidden is not added twice.
        if (std::ranges::find(library.hidden, entry) == library.hidden.end()) library.hidden.push_back(entry);
    });
    // A command whose hiding was refused stays listed, and selected.
    if (saved && selection_ == key) setSelection(std::nullopt);
}

void CommandsBrowserModel::hideCategory(const std::string& name) {
    const auto entry = Library::HiddenEntry::category(name);
    const bool saved = editLibrary([&](Library& library) {
        if (std::ranges::find(library.hidden, entry) == library.hidden.end()) library.hidden.push_back(entry);
    });
    if (!saved) return;
    // After a successful save, the category filter and any selection inside the hidden category
    // are cleared.
    if (category_ == name) setCategory(std::nullopt);
    if (selection_ && selection_->category == name) setSelection(std::nullopt);
}

void CommandsBrowserModel::unhide(std::string_view storageKey) {
    const auto entry = Library::HiddenEntry::fromStorageKey(storageKey);
    // A storage key that does not parse changes nothing.
    if (!entry) return;
    editLibrary([&](Library& library) { std::erase(library.hidden, *entry); });
}

bool CommandsBrowserModel::addAlias(std::string_view text, const ItemRef& ref) {
    const std::string alias(unicode::trimmedWhitespaceAndNewlines(text));
    // A blank alias, or one equal to an existing alias ignoring case, counts as success without
    // touching the library; false comes only from a refused save.
    if (alias.empty()) return true;
    for (const std::string& existing : aliases(ref))
        if (unicode::equalIgnoringCase(existing, alias)) return true;
    return editLibrary([&](Library& library) { library.aliases[ref].push_back(alias); });
}

void CommandsBrowserModel::removeAlias(std::string_view alias, const ItemRef& ref) {
    editLibrary([&](Library& library) {
        const auto found = library.aliases.find(ref);
        if (found == library.aliases.end()) return;
        std::erase(found->second, alias);
        // The item's entry is removed with its last alias, so the library keeps no empty alias
        // lists.
        if (found->second.empty()) library.aliases.erase(found);
    });
}

}  // namespace vexmoor
