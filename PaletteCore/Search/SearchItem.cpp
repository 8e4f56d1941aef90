#include "PaletteCore/Search/SearchItem.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

// Out of line: the cases are complete only after SearchItem is.
SearchItem::Kind::Kind() : value_(CommandCase{}) {}

int SearchItem::Kind::sortOrder() const {
    return std::visit(Overloaded{
                          [](const CommandCase& c) {
                              switch (c.kind) {
                                  case CommandKind::cubaseMacro:
                                      return 1;
                                  case CommandKind::processPlugin:
                                      return 3;
                                  default:
                                      return 0;
                              }
                          },
                          [](const PluginCase&) { return 2; },
                          [](const UserMacroCase&) { return 1; },
                          [](const ChainCase&) { return 2; },
                          [](const AppCase&) { return 4; },
                      },
                      value_);
}

SearchItem SearchItem::command(const Command& command, std::vector<std::string> aliases,
                               std::vector<std::string> menuPath) {
    return {.ref = ItemRef::command(command.key),
            .kind = Kind::command(command.kind),
            .title = command.title,
            .category = command.key.category,
            .aliases = std::move(aliases),
            .menuPath = std::move(menuPath)};
}

SearchItem SearchItem::plugin(const Plugin& plugin, std::vector<std::string> aliases) {
    return {.ref = ItemRef::plugin(plugin.uid),
            .kind = Kind::plugin(plugin.isInstrument()),
            .title = plugin.name,
            .aliases = std::move(aliases),
            .vendor = plugin.vendor,
            .subCategories = plugin.subCategories,
            .collections = plugin.collections};
}

SearchItem SearchItem::macro(const UserMacro& macro, std::vector<std::string> aliases) {
    return {
        .ref = ItemRef::macro(macro.id), .kind = Kind::userMacro(), .title = macro.name, .aliases = std::move(aliases)};
}

SearchItem SearchItem::chain(const PluginChain& chain, std::vector<std::string> aliases) {
    return {.ref = ItemRef::chain(chain.id), .kind = Kind::chain(), .title = chain.name, .aliases = std::move(aliases)};
}

SearchItem SearchItem::app(AppAction action, std::string title, std::vector<std::string> aliases) {
    return {.ref = ItemRef::app(action),
            .kind = Kind::app(action),
            .title = std::move(title),
            .aliases = std::move(aliases)};
}

bool SearchItem::isFXPlugin() const {
    const auto* plugin = kind.as<Kind::PluginCase>();
    return plugin && !plugin->isInstrument;
}

bool SearchItem::isInstrumentPlugin() const {
    const auto* plugin = kind.as<Kind::PluginCase>();
    return plugin && plugin->isInstrument;
}

bool SearchItem::isMacro() const {
    if (kind.tag() == Kind::Case::userMacro) return true;
    const auto* command = kind.as<Kind::CommandCase>();
    return command && command->kind == CommandKind::cubaseMacro;
}

std::optional<std::string> SearchItem::processPluginUID() const {
    const auto* command = kind.as<Kind::CommandCase>();
    if (!command || command->kind != CommandKind::processPlugin) return std::nullopt;
    const CommandKey* key = ref.commandKey();
    if (!key) return std::nullopt;
    return unicode::uppercased(key->name);
}

}  // namespace vexmoor

namespace {

void hashStrings(std::size_t& seed, const std::vector<std::string>& list) {
    vexmoor::hashAppend(seed, list.size());
    for (const std::string& text : list) vexmoor::hashAppend(seed, text);
}

}  // namespace

std::size_t std::hash<vexmoor::SearchItem::Kind>::operator()(const vexmoor::SearchItem::Kind& kind) const noexcept {
    using Kind = vexmoor::SearchItem::Kind;
    std::size_t seed = kind.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const Kind::CommandCase& c) { vexmoor::hashCombine(seed, static_cast<std::size_t>(c.kind)); },
                   [&](const Kind::PluginCase& p) { vexmoor::hashAppend(seed, p.isInstrument); },
                   [&](const Kind::AppCase& a) { vexmoor::hashCombine(seed, static_cast<std::size_t>(a.action)); },
                   [](const auto&) {},
               },
               kind.value());
    return seed;
}

std::size_t std::hash<vexmoor::SearchItem>::operator()(const vexmoor::SearchItem& item) const {
    std::size_t seed = std::hash<vexmoor::ItemRef>{}(item.ref);
    vexmoor::hashAppend(seed, item.kind);
    vexmoor::hashAppend(seed, item.title);
    vexmoor::hashAppend(seed, item.category);
    hashStrings(seed, item.aliases);
    vexmoor::hashAppend(seed, item.vendor);
    hashStrings(seed, item.subCategories);
    hashStrings(seed, item.collections);
    hashStrings(seed, item.menuPath);
    return seed;
}
