#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

struct CLIResolvedItem {
    ItemRef ref;
    std::string title;

    friend bool operator==(const CLIResolvedItem&, const CLIResolvedItem&) = default;
};

// Turns what a command-line user typed (a "<category>/<name>", a title or
// alias, a command id, a storage key, a plug-in's or a macro's name) into
// exactly one item, or refuses with a CLIError that lists the candidates.
// Nothing is taken on a guess: an item that matches only loosely is the
// answer only when the caller asks for the best one, a plug-in is never
// taken from a text search, a macro only by its id, its name or a name that
// alone contains the text. Texts are trimmed of blanks and tabs first.
//
// Made per request from the engine's current values; changes nothing.
struct CLIItemResolver {
    std::shared_ptr<const Catalog> catalog;
    std::shared_ptr<const SearchIndex> index;
    std::vector<UserMacro> macros;  // in stored order
    RankingContext rankingContext;
    std::shared_ptr<const LearningModel> learning;
    std::vector<ItemRef> favorites;
    Date now;  // the moment the ranker scores for

    // Any item; with `commandsOnly`, key commands only.
    CLIResolvedItem resolve(std::string_view text, bool best, bool commandsOnly) const;
    // The catalog's key command.
    Command resolveCommand(std::string_view text, bool best) const;

    struct PluginChoice {
        std::string uid;                  // upper case
        std::optional<std::string> name;  // absent for a uid the catalog lacks
        friend bool operator==(const PluginChoice&, const PluginChoice&) = default;
    };
    // An unknown uid of 32 hexadecimal digits is accepted: Cubase judges it.
    PluginChoice resolvePlugin(std::string_view text) const;
    UserMacro resolveMacro(std::string_view text) const;

    // Catalog commands by "<category>/<name>" (name or title), then index
    // items by title or alias, ignoring case; each reference once.
    std::vector<CLIResolvedItem> exactMatches(std::string_view text) const;

    // The candidate line of an ambiguity: parts joined by " · ".
    std::string describe(const CLIResolvedItem& item) const;
    // Name, vendor, format and uid joined by " · ".
    static std::string describe(const Plugin& plugin);

private:
    CLIResolvedItem resolveReference(const ItemRef& ref, std::string_view typed) const;
    std::optional<CLIResolvedItem> bestRanked(std::string_view text, const std::vector<CLIResolvedItem>& among) const;
    std::vector<CLIResolvedItem> rankedCandidates(std::string_view text, bool commandsOnly, std::size_t limit) const;
    CLIError ambiguity(std::string_view text, const std::vector<CLIResolvedItem>& candidates, bool commandsOnly) const;
    // A "Process Plug-in" command whose plug-in has its own item: the
    // plug-in is offered in its place.
    bool isMergedProcessPlugin(const CommandKey& key, CommandKind kind) const;
    bool isMergedProcessPlugin(const SearchItem& item) const;
    const Command* catalogCommand(const CommandKey& key) const;
    const Plugin* catalogPlugin(std::string_view uid) const;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CLIResolvedItem> {
    std::size_t operator()(const vexmoor::CLIResolvedItem& item) const noexcept;
};
