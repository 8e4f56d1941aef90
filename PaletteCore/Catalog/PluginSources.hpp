#pragma once

#include "PaletteCore/Catalog/PluginClassRecord.hpp"
#include "PaletteCore/Catalog/PluginCollection.hpp"
#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vexmoor {

// Everything read from Cubase's plug-in caches for one catalog build; an
// absent or unreadable file leaves its field empty. Both operations are
// pure, deterministic and never fail.
struct PluginSources {
    std::optional<std::vector<Plugin>> scriptList;  // catalog-form plug-ins that win over every file
    std::vector<PluginClassRecord> vst3;            // the VST3 cache
    std::vector<PluginClassRecord> modules;         // "Module Cache.xml"
    std::vector<PluginClassRecord> vst2;            // the VST2 information file
    PluginNameTable fallbackNames;                  // "VstPlugInfoV4.xml", upper-case uids
    PluginEntrySet vst3Blocklist;                   // module paths
    PluginEntrySet vst2Blacklist;                   // uids, paths and file names
    std::vector<PluginCollection> collections;

    // The catalog's plug-ins: blocked, blacklisted, channel-strip, ARA-only
    // and modulator classes left out, VST2 plug-ins dropped where a VST3
    // class replaces them or is the same product, one plug-in per uid, each
    // with its collections; sorted by name, vendor, format, uid.
    std::vector<Plugin> merged() const;

    // Drops every record, name, entry and collection of the files that
    // holds a text longer than CubaseFiles::maxFieldBytes; gives how many.
    // The script's list is not a file of Cubase's and stays.
    std::int64_t dropOverlongEntries();

    // Uid to display name, for titling "Process Plug-in" commands. Later
    // sources win: fallback names, then VST2, then VST3 and module classes,
    // then the script list; within a source the first non-empty name.
    PluginNameTable readableNames() const;

    friend bool operator==(const PluginSources&, const PluginSources&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::PluginSources, s, s.scriptList, s.vst3, s.modules, s.vst2, s.fallbackNames,
                    s.vst3Blocklist, s.vst2Blacklist, s.collections);
