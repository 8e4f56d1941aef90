/*
 * Merges the class records, name tables, block lists and collections read from Cubase's caches
 * into the catalog's plug-in list, and derives a uid-to-name table from the same sources. merged
 * filters classes by category, block list and offering rules, keeps one plug-in per uid with the
 * script list first, then VST3 and module classes, then the VST2 plug-ins that survive, attaches
 * collection names and sorts. Uids and paths are compared through canonical Unicode hashing and
 * equality in TextSet and TextMap. dropOverlongEntries changes the sources in place, so it alters
 * what merged and readableNames see afterwards.
 */
#include "PaletteCore/Catalog/PluginSources.hpp"

#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vexmoor {
namespace {

using TextSet = std::unordered_set<std::string, unicode::CanonicalHash, unicode::CanonicalEqual>;
// Like TextSet, canonically equivalent keys are one key.
template <class V>
using TextMap = std::unordered_map<std::string, V, unicode::CanonicalHash, unicode::CanonicalEqual>;

// Cubase writes module paths with and without a final slash.
std::string_view normalisedPath(std::string_view path) {
    // Only one final slash is removed and a lone "/" is kept: "a/b/" gives "a/b", but "a/b//"
    // gives "a/b/".
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Unlike normalisedPath, every final slash is stripped first: "/x/Foo.vst/" gives "Foo.vst", and a
// path without a slash is returned whole.
std::string_view lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool hasSubCategory(const PluginClassRecord& record, std::string_view wanted) {
    return std::any_of(record.subCategories.begin(), record.subCategories.end(),
                       [&](const std::string& s) { return unicode::equal(s, wanted); });
}

bool isPluginClass(const PluginClassRecord& record) {
    return unicode::equal(record.classCategory, PluginClassRecord::audioModuleClass);
}

// ARA-only parts, modulators and channel-strip modules are no plug-ins of
// their own.
bool isOffered(const PluginClassRecord& record) {
    return !hasSubCategory(record, "OnlyARA") && !hasSubCategory(record, "Modulator") && !record.isChannelStripModule();
}

// Vendor, U+0000, then the letters and digits of the name, lower case: a
// VST2 build and a VST3 build of one product share it.
std::string sameProductKey(const Plugin& plugin) {
    // The U+0000 keeps vendor and name apart, so vendor "ab" with name "c" and vendor "a" with
    // name "bc" differ; vendor "Acme" with name "Super-Verb 2" gives "acme", U+0000, "superverb2".
    std::string key = unicode::lowercased(plugin.vendor);
    key.push_back('\0');
    const std::string name = unicode::lowercased(plugin.name);
    unicode::GraphemeCursor cursor(name);
    unicode::Grapheme character;
    while (cursor.next(character)) {
        std::size_t pos = 0;
        // Only the first scalar of each grapheme is tested, so a letter carrying combining marks
        // is kept whole, marks included.
        const char32_t first = unicode::decodeScalar(character.text, pos);
        if (unicode::isAlphabetic(first) || unicode::isNumeric(first)) key.append(character.text);
    }
    return key;
}

}  // namespace

std::vector<Plugin> PluginSources::merged() const {
    // An empty record name falls back to fallbackNames by uid; a record with no name either way
    // yields no plug-in.
    const auto pluginFrom = [this](const PluginClassRecord& record) -> std::optional<Plugin> {
        std::string name = record.name;
        if (name.empty())
            if (auto fallback = fallbackNames.find(record.uid); fallback != fallbackNames.end())
                name = fallback->second;
        if (name.empty()) return std::nullopt;
        return Plugin::make(record.uid, std::move(name), record.vendor, record.subCategories, record.format,
                            record.version);
    };

    TextSet blocked;
    // Block-list paths are normalised like record paths, so "x/" in the list blocks a module
    // written as "x".
    for (const auto& path : vst3Blocklist) blocked.emplace(normalisedPath(path));

    std::vector<const PluginClassRecord*> kept;
    // VST3 cache records come before module cache records, so for a uid found in both the VST3
    // cache's class is added first and wins; a record without a path is never blocked.
    for (const auto* list : {&vst3, &modules})
        for (const auto& record : *list)
            if (isPluginClass(record) &&
                (!record.path || blocked.empty() || !blocked.contains(normalisedPath(*record.path))))
                kept.push_back(&record);

    // Compatible uids count even for a kept class that is not offered
    // itself: the VST2 plug-in it replaces is still replaced.
    TextSet replaced;
    // Only kept classes contribute, so a blocked class replaces no VST2 plug-in.
    for (const auto* record : kept) replaced.insert(record->compatUIDs.begin(), record->compatUIDs.end());

    // The first candidate of a uid wins, so the offering order below is the
    // order of precedence.
    TextMap<Plugin> chosen;
    // The uid is copied out first because the plug-in itself is moved into the map; try_emplace
    // leaves an earlier plug-in of an equivalent uid in place.
    const auto add = [&chosen](Plugin plugin) {
        std::string uid = plugin.uid;
        chosen.try_emplace(std::move(uid), std::move(plugin));
    };

    // Script-list plug-ins are added first, so they win over every class of the same uid.
    if (scriptList)
        for (const auto& plugin : *scriptList) add(plugin);
    for (const auto* record : kept)
        if (isOffered(*record))
            if (auto plugin = pluginFrom(*record)) add(std::move(*plugin));

    // Built from every chosen plug-in of format vst3, script-list ones included.
    TextSet vst3Products;
    for (const auto& [uid, plugin] : chosen)
        if (plugin.format == PluginFormat::vst3) vst3Products.insert(sameProductKey(plugin));

    // A VST2 record is blacklisted by its uid, by its normalised path or by that path's last
    // component, such as a bare file name.
    const auto blacklisted = [this](const PluginClassRecord& record) {
        if (vst2Blacklist.contains(record.uid)) return true;
        if (!record.path) return false;
        const std::string_view path = normalisedPath(*record.path);
        return vst2Blacklist.contains(path) || vst2Blacklist.contains(lastPathComponent(path));
    };
    for (const auto& record : vst2) {
        // VST2 plug-ins are added after all VST3 ones, so a VST3 plug-in of the same uid already
        // holds the slot.
        if (!isPluginClass(record) || !isOffered(record) || replaced.contains(record.uid) || blacklisted(record))
            continue;
        auto plugin = pluginFrom(record);
        if (!plugin || vst3Products.contains(sameProductKey(*plugin))) continue;
        add(std::move(*plugin));
    }

    // A uid listed twice in one collection gets that collection's name once; names follow
    // collection order.
    TextMap<std::vector<std::string>> membership;
    for (const auto& collection : collections) {
        TextSet seen;
        for (const auto& uid : collection.uids)
            if (seen.insert(uid).second) membership[uid].push_back(collection.name);
    }

    struct Entry {
        std::string name;
        std::string vendor;
        Plugin plugin;
    };
    std::vector<Entry> entries;
    entries.reserve(chosen.size());
    for (auto& [uid, plugin] : chosen) {
        auto members = membership.find(uid);
        // A plug-in in no collection gets an empty list, and whatever collections it carried
        // before, script-list ones included, are replaced.
        plugin.collections = members == membership.end() ? std::vector<std::string>{} : members->second;
        // Lower-cased name and vendor are computed once per entry instead of in every comparison.
        entries.push_back({unicode::lowercased(plugin.name), unicode::lowercased(plugin.vendor), std::move(plugin)});
    }
    // The last tie-break is on the uid, which differs between any two entries of chosen, so the
    // result does not depend on the unordered map's iteration order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (int c = unicode::compare(a.name, b.name)) return c < 0;
        if (int c = unicode::compare(a.vendor, b.vendor)) return c < 0;
        if (a.plugin.format != b.plugin.format) return toString(a.plugin.format) < toString(b.plugin.format);
        return unicode::less(a.plugin.uid, b.plugin.uid);
    });

    std::vector<Plugin> plugins;
    plugins.reserve(entries.size());
    for (auto& entry : entries) plugins.push_back(std::move(entry.plugin));
    return plugins;
}

PluginNameTable PluginSources::readableNames() const {
    // Fallback names are the base layer; every later overlay may replace them.
    PluginNameTable names = fallbackNames;
    // Within one source the first non-empty name of a uid counts; it then
    // replaces whatever an earlier source gave.
    struct Overlay {
        PluginNameTable& names;
        TextSet seen;
        void operator()(const std::string& uid, const std::string& name) {
            // Empty names never count, and the seen set keeps a later record of the same uid in
            // this source from replacing the first one.
            if (!name.empty() && seen.insert(uid).second) names.insert_or_assign(uid, name);
        }
    };

    // The overlays run in rising precedence: VST2, then classes, then the script list.
    Overlay fromVST2{names, {}};
    for (const auto& record : vst2) fromVST2(record.uid, record.name);

    Overlay fromClasses{names, {}};
    for (const auto* list : {&vst3, &modules})
        for (const auto& record : *list)
            if (isPluginClass(record)) fromClasses(record.uid, record.name);

    if (scriptList) {
        Overlay fromScript{names, {}};
        for (const auto& plugin : *scriptList) fromScript(plugin.uid, plugin.name);
    }
    return names;
}

// Length is measured in bytes of the UTF-8 text, not in characters.
std::int64_t PluginSources::dropOverlongEntries() {
    const auto tooLong = [](std::string_view text) { return text.size() > CubaseFiles::maxFieldBytes; };
    const auto anyTooLong = [&](const std::vector<std::string>& texts) { return std::ranges::any_of(texts, tooLong); };
    const auto optionalTooLong = [&](const std::optional<std::string>& text) { return text && tooLong(*text); };
    const auto recordTooLong = [&](const PluginClassRecord& r) {
        return tooLong(r.uid) || tooLong(r.name) || tooLong(r.vendor) || anyTooLong(r.subCategories) ||
               tooLong(r.classCategory) || optionalTooLong(r.version) || optionalTooLong(r.path) ||
               anyTooLong(r.compatUIDs);
    };
    std::size_t dropped = 0;
    // erase_if returns how many elements went, so each dropped record counts once however many of
    // its texts are too long.
    for (auto* records : {&vst3, &modules, &vst2}) dropped += std::erase_if(*records, recordTooLong);
    dropped += std::erase_if(fallbackNames, [&](const auto& entry) { return tooLong(entry.first) || tooLong(entry.second); });
    // For the two entry sets the entry itself is the only text tested.
    for (auto* entries : {&vst3Blocklist, &vst2Blacklist}) dropped += std::erase_if(*entries, tooLong);
    dropped += std::erase_if(collections, [&](const PluginCollection& collection) {
        return tooLong(collection.name) || tooLong(collection.type) || anyTooLong(collection.uids);
    });
    // A collection counts as one drop whether its name, type or any uid is too long.
    return static_cast<std::int64_t>(dropped);
}

}  // namespace vexmoor
