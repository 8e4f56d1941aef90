#include "PaletteCore/Cubase/CubasePreferenceFiles.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

constexpr std::string_view moduleCacheSuffix = " Module Cache.xml";
constexpr std::string_view vst2InfosPrefix = "Vst2xPlugin Infos ";
constexpr std::string_view vst2BlacklistPrefix = "Vst2xPlugin Blacklist ";
constexpr std::string_view xmlSuffix = ".xml";
constexpr std::string_view arm64Suffix = " (arm64)";
constexpr std::string_view vst3PluginsName = "vst3plugins.xml";
constexpr std::string_view blocklistNames[] = {"vst3blocklist.xml", "vst3blacklist.xml"};

// Names are matched as texts, not bytes: canonically equivalent spellings
// are equal (a folder copied from a Mac may hold decomposed names) and a
// text matches only on character boundaries. The helpers below take NFC
// texts; the fixed texts are ASCII and so already NFC.
bool isBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset >= text.size()) return true;
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme g;
    while (cursor.next(g))
        if (g.byteOffset >= offset) return g.byteOffset == offset;
    return false;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isBoundary(text, prefix.size());
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix) && isBoundary(text, text.size() - suffix.size());
}

std::size_t findFirst(std::string_view text, std::string_view needle) {
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        if (isBoundary(text, at) && isBoundary(text, at + needle.size())) return at;
    return std::string_view::npos;
}

// Absent dates are the distant past.
bool isLater(const std::optional<Date>& a, const std::optional<Date>& b) { return a && (!b || *a > *b); }

// The newest rule: the latest date wins, and among equally new ones the
// smallest name; the first of two identical candidates stays.
template <class T, class Name, class When>
const T* newest(const std::vector<T>& candidates, Name name, When when) {
    const T* choice = nullptr;
    for (const T& c : candidates) {
        if (!choice || isLater(when(c), when(*choice)) ||
            (when(c) == when(*choice) && unicode::compare(name(c), name(*choice)) < 0))
            choice = &c;
    }
    return choice;
}

const DirectoryEntry* newestEntry(const std::vector<DirectoryEntry>& entries) {
    return newest(
        entries, [](const DirectoryEntry& e) -> std::string_view { return e.name; },
        [](const DirectoryEntry& e) { return e.modificationDate; });
}

// The first entry bearing one of `names`, tried in order; else the newest.
const DirectoryEntry* preferred(const std::vector<DirectoryEntry>& entries, const std::vector<std::string>& names) {
    for (const auto& name : names)
        for (const auto& e : entries)
            if (unicode::equal(e.name, name)) return &e;
    return newestEntry(entries);
}

struct EditionCandidate {
    std::string text;
    std::optional<Date> date;
};

struct VST3CacheCandidate {
    std::string name;  // the folder's name as listed
    std::string edition;
    bool isArm64 = false;
    std::optional<Date> date;
};

}  // namespace

CubasePreferenceFiles CubasePreferenceFiles::resolve(const std::filesystem::path& directory, CubaseProduct product,
                                                     CubaseArchitecture architecture, const DirectoryListing& listing) {
    const std::vector<DirectoryEntry> entries = listing.entries(directory).value_or(std::vector<DirectoryEntry>{});
    std::vector<DirectoryEntry> files, folders;
    for (const auto& e : entries) (e.isDirectory ? folders : files).push_back(e);
    const std::string_view productName = toString(product);

    CubasePreferenceFiles result{
        .directory = directory,
        .edition = detectEdition(files, folders, product),
        .keyCommands = directory / "Key Commands.xml",
        .pluginManager = directory / "PluginManager.xml",
        .plugInfoV4 = directory / "VstPlugInfoV4.xml",
        .langCfg = directory / "lang.cfg",
    };

    result.vst3CacheDirectory = vst3CacheFolder(directory, entries, result.edition, product, architecture, listing);
    if (result.vst3CacheDirectory) {
        const auto vst3Entries = listing.entries(*result.vst3CacheDirectory).value_or(std::vector<DirectoryEntry>{});
        auto has = [&](std::string_view name, bool filesOnly) {
            return std::any_of(vst3Entries.begin(), vst3Entries.end(), [&](const DirectoryEntry& e) {
                return !(filesOnly && e.isDirectory) && unicode::equal(e.name, name);
            });
        };
        if (has(vst3PluginsName, false)) result.vst3Plugins = *result.vst3CacheDirectory / vst3PluginsName;
        for (std::string_view name : blocklistNames) {
            if (!has(name, true)) continue;
            result.vst3Blocklist = *result.vst3CacheDirectory / name;
            break;
        }
    }

    std::vector<DirectoryEntry> moduleCaches, vst2Infos;
    for (const auto& f : files) {
        const std::string name = unicode::nfc(f.name);
        if (endsWith(name, moduleCacheSuffix) && startsWith(name, productName)) moduleCaches.push_back(f);
        if (startsWith(name, vst2InfosPrefix) && endsWith(name, xmlSuffix)) vst2Infos.push_back(f);
    }

    std::vector<std::string> moduleCacheNames;
    if (result.edition) moduleCacheNames.push_back(*result.edition + std::string(moduleCacheSuffix));
    if (const DirectoryEntry* chosen = preferred(moduleCaches, moduleCacheNames))
        result.moduleCache = directory / chosen->name;

    std::vector<std::string> vst2Names;
    if (result.edition) vst2Names.push_back(std::string(vst2InfosPrefix) + *result.edition + std::string(xmlSuffix));
    vst2Names.push_back(std::string(vst2InfosPrefix) + std::string(productName) + std::string(xmlSuffix));
    if (const DirectoryEntry* chosen = preferred(vst2Infos, vst2Names)) {
        result.vst2Infos = directory / chosen->name;
        const std::string name = unicode::nfc(chosen->name);
        const std::string middle =
            name.substr(vst2InfosPrefix.size(), name.size() - vst2InfosPrefix.size() - xmlSuffix.size());
        const std::string blacklist = std::string(vst2BlacklistPrefix) + middle + std::string(xmlSuffix);
        for (const auto& f : files) {
            if (!unicode::equal(f.name, blacklist)) continue;
            result.vst2Blacklist = directory / f.name;
            break;
        }
    }
    return result;
}

std::vector<std::filesystem::path> CubasePreferenceFiles::catalogSources() const {
    std::vector<std::filesystem::path> out = {keyCommands, pluginManager, plugInfoV4};
    for (const auto* optional : {&vst3Plugins, &vst3Blocklist, &moduleCache, &vst2Infos, &vst2Blacklist})
        if (*optional) out.push_back(**optional);
    return out;
}

std::optional<std::string> CubasePreferenceFiles::detectEdition(const std::vector<DirectoryEntry>& files,
                                                                const std::vector<DirectoryEntry>& folders,
                                                                CubaseProduct product) {
    const std::string_view productName = toString(product);
    std::vector<EditionCandidate> fromFiles, fromFolders;
    for (const auto& f : files) {
        const std::string name = unicode::nfc(f.name);
        if (!endsWith(name, moduleCacheSuffix)) continue;
        std::string text = name.substr(0, name.size() - moduleCacheSuffix.size());
        if (startsWith(text, productName)) fromFiles.push_back({std::move(text), f.modificationDate});
    }
    if (fromFiles.empty()) {
        for (const auto& d : folders) {
            const std::string name = unicode::nfc(d.name);
            const std::size_t marker = findFirst(name, vst3CacheMarker);
            if (marker == std::string::npos) continue;
            std::string text = name.substr(0, marker);
            if (startsWith(text, productName)) fromFolders.push_back({std::move(text), d.modificationDate});
        }
    }
    const auto& candidates = fromFiles.empty() ? fromFolders : fromFiles;
    const EditionCandidate* chosen = newest(
        candidates, [](const EditionCandidate& c) -> std::string_view { return c.text; },
        [](const EditionCandidate& c) { return c.date; });
    if (!chosen) return std::nullopt;
    return chosen->text;
}

std::optional<std::filesystem::path> CubasePreferenceFiles::vst3CacheFolder(const std::filesystem::path& folder,
                                                                            const std::vector<DirectoryEntry>& entries,
                                                                            const std::optional<std::string>& edition,
                                                                            CubaseProduct product,
                                                                            CubaseArchitecture architecture,
                                                                            const DirectoryListing& listing) {
    const std::string_view productName = toString(product);
    std::vector<VST3CacheCandidate> candidates;
    for (const auto& e : entries) {
        if (!e.isDirectory) continue;
        const std::string name = unicode::nfc(e.name);
        const std::size_t marker = findFirst(name, vst3CacheMarker);
        if (marker == std::string::npos) continue;
        std::string folderEdition = name.substr(0, marker);
        const std::string_view rest = std::string_view(name).substr(marker + vst3CacheMarker.size());
        if (!startsWith(folderEdition, productName) || !(rest.empty() || rest == arm64Suffix)) continue;
        // A cache is as old as its plug-in list; the folder's own date only
        // stands in when that cannot be seen.
        std::optional<Date> date;
        for (const auto& child : listing.entries(folder / e.name).value_or(std::vector<DirectoryEntry>{})) {
            if (!unicode::equal(child.name, vst3PluginsName)) continue;
            date = child.modificationDate;
            break;
        }
        candidates.push_back({e.name, std::move(folderEdition), !rest.empty(), date ? date : e.modificationDate});
    }

    if (edition && std::any_of(candidates.begin(), candidates.end(),
                               [&](const auto& c) { return unicode::equal(c.edition, *edition); }))
        std::erase_if(candidates, [&](const auto& c) { return !unicode::equal(c.edition, *edition); });
    // Never the other architecture's cache: its plug-ins would not load.
    if (architecture != CubaseArchitecture::unknown) {
        const bool arm64 = architecture == CubaseArchitecture::arm64;
        std::erase_if(candidates, [&](const auto& c) { return c.isArm64 != arm64; });
    }

    const VST3CacheCandidate* chosen = newest(
        candidates, [](const VST3CacheCandidate& c) -> std::string_view { return c.name; },
        [](const VST3CacheCandidate& c) { return c.date; });
    if (!chosen) return std::nullopt;
    return folder / chosen->name;
}

}  // namespace vexmoor
