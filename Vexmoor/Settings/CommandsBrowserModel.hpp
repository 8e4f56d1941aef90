#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/ItemRef.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

class ItemLookup;
class PaletteEngineAPI;
struct Library;

// What the Commands tab needs of the settings window's model: the engine,
// its mirror of the library, the item directory and the failure banner.
class CommandsBrowserHost {
public:
    virtual ~CommandsBrowserHost() = default;

    virtual PaletteEngineAPI& engine() = 0;
    virtual const Library& library() const = 0;
    // Replaces the mirror (announced only when it differs).
    virtual void setLibrary(const Library& library) = 0;
    virtual const ItemLookup& directory() const = 0;
    // Shows a failure banner for the error.
    virtual void report(std::exception_ptr error) = 0;
    // Runs one write of a document, reporting its failure; whether it
    // went through.
    virtual bool save(const std::function<void()>& write) = 0;
};

// The state of the Commands tab and every list it shows: browse Cubase's
// commands by category or search, hide commands and categories, show them
// again, give items aliases. The lists are worked out afresh on every read
// from the engine's current index and the host's mirror; library edits go
// through the engine, whose library then becomes the mirror, also after a
// refused save, which the engine does not keep. Main thread only; not
// thread safe.
class CommandsBrowserModel {
public:
    // The command list shows at most this many index entries.
    static constexpr std::size_t maxRows = 200;

    struct Row {
        CommandKey key;
        std::string title;
        std::optional<std::string> shortcut;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // A hidden entry or alias owner as a row.
    struct Reference {
        std::string id;  // the storage key
        std::string title;
        std::optional<std::string> subtitle;
        std::string symbol;
        bool isMissing = false;
        friend bool operator==(const Reference&, const Reference&) = default;
    };
    struct AliasOwner {
        Reference reference;
        ItemRef ref;
        std::vector<std::string> aliases;
        friend bool operator==(const AliasOwner&, const AliasOwner&) = default;
    };
    struct Category {
        std::string name;
        std::size_t count = 0;
        friend bool operator==(const Category&, const Category&) = default;
    };

    enum class Field { query, category, selection, hidesMissing };
    // Called after a field took a different value.
    std::function<void(Field)> didChange;

    explicit CommandsBrowserModel(CommandsBrowserHost& root) : root_(root) {}

    const std::string& query() const { return query_; }
    const std::optional<std::string>& category() const { return category_; }
    const std::optional<CommandKey>& selection() const { return selection_; }
    bool hidesMissing() const { return hidesMissing_; }
    void setQuery(std::string query);
    void setCategory(std::optional<std::string> category);
    void setSelection(std::optional<CommandKey> selection);
    void setHidesMissing(bool hides);

    // The index's categories (code-point order) with their command counts.
    std::vector<Category> categories() const;
    // Empty while neither a query nor a category is given.
    std::vector<Row> results() const;
    // Whether the list pane shows the categories: no query, no filter.
    bool showsCategories() const;
    std::optional<Command> selectedCommand() const;
    // Whether the list pane says "No matches": a query or filter is given
    // and nothing is listed.
    bool showsNoMatches() const;
    // The command the detail pane shows: the selected one, but none while
    // the list says "No matches", where a command kept from an earlier
    // list would read as a match. The selection itself stays.
    std::optional<Command> shownCommand() const;
    std::optional<std::vector<std::string>> menuPath(const CommandKey& key) const;
    // Hidden plug-ins are left out; vanished items too while `hidesMissing`.
    std::vector<Reference> hiddenEntries() const;
    // By title, letters without case and digit runs by value.
    std::vector<AliasOwner> aliasOwners() const;
    std::vector<std::string> aliases(const ItemRef& ref) const;

    void hide(const CommandKey& key);
    void hideCategory(const std::string& name);
    // Nothing for a text that names no hidden entry.
    void unhide(std::string_view storageKey);
    // Nothing for blank text or an alias the item has in any letter case.
    // False when the library refused the write (already reported).
    bool addAlias(std::string_view text, const ItemRef& ref);
    void removeAlias(std::string_view alias, const ItemRef& ref);

    // The blanks trimmed from a query: spaces and tabs, not line breaks.
    static std::string_view trimmedQuery(std::string_view query);

private:
    // False when the engine refused to save the edit (shown on the banner).
    bool editLibrary(const std::function<void(Library&)>& edit);
    Reference itemReference(const ItemRef& ref) const;
    void changed(Field field) const {
        if (didChange) didChange(field);
    }

    CommandsBrowserHost& root_;
    std::string query_;
    std::optional<std::string> category_;
    std::optional<CommandKey> selection_;
    bool hidesMissing_ = true;
};

}  // namespace vexmoor
