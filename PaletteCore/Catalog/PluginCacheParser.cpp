/*
 * Reads three Cubase plug-in cache files in streaming passes. Each handler gathers state as
 * elements start and commits one record when its enclosing element ends. The public functions run
 * XMLStream with the expected root and move the result out. Module-cache entries are turned into
 * one record per "Class N - ..." index, falling back to the module's vendor and version. Plug-in
 * info becomes a table from upper-cased uid to name, and plug-in manager collections become lists
 * of cids.
 */
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include "PaletteCore/Catalog/XMLStream.hpp"
#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace vexmoor::PluginCacheParser {
namespace {

std::optional<std::string> attribute(const XMLAttributes& attributes, std::string_view name) {
    auto value = attributes.find(name);
    // An empty value is kept as an empty string, distinct from an absent attribute.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// A class index as a decimal 64-bit integer; anything else (overflow
// included) is no number.
std::optional<std::int64_t> decimalIndex(std::string_view text) {
    // A plus sign is allowed, so "+3" and "3" both read as 3.
    return parseDecimalInteger(text, PlusSign::accepted);
}

// Numbers first, by value ("2" before "10"), then the rest ("x"); text
// order settles ties.
std::vector<std::string> orderedIndices(const std::set<std::string, unicode::CanonicalLess>& indices) {
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> keyed;
    keyed.reserve(indices.size());
    for (const auto& index : indices) keyed.emplace_back(decimalIndex(index), index);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // An index that is a number sorts before one that is not.
        if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
        if (a.first && *a.first != *b.first) return *a.first < *b.first;
        // Equal numbers such as "3" and "+3" fall back to text order, so the result does not
        // depend on the set's order.
        return unicode::less(a.second, b.second);
    });
    std::vector<std::string> ordered;
    ordered.reserve(keyed.size());
    for (auto& [number, index] : keyed) ordered.push_back(std::move(index));
    return ordered;
}

// ModuleManager > list "Entries" > item (one module) > ... > member
// "Values" > elements with "name" and "value": the module's keys, such as
// "Vendor", "BundleVersion" and "Class 0 - CID", "Class 0 - Name".
class ModuleCacheHandler final : public XMLStreamHandler {
public:
    std::vector<PluginClassRecord> records;

    void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) override {
        if (isEntry(element, path)) {
            // Each module starts with empty values, so keys never carry over from the previous
            // module.
            values_.clear();
        } else if (path.size() == 5 && frameIs(path, 4, "member", "Values")) {
            auto name = attributes.find("name");
            auto value = attributes.find("value");
            // A repeated name keeps its last value.
            if (name && value) values_.insert_or_assign(std::string(*name), std::string(*value));
        }
    }

    void didEnd(std::string_view element, std::string_view, const XMLPath& path) override {
        if (isEntry(element, path)) commitEntry();
    }

private:
    static bool isEntry(std::string_view element, const XMLPath& path) {
        return path.size() == 3 && element == "item" && frameIs(path, 2, "list", "Entries");
    }

    const std::string* value(const std::string& key) const {
        auto found = values_.find(key);
        return found == values_.end() ? nullptr : &found->second;
    }

    void commitEntry() {
        static constexpr std::string_view prefix = "Class ";
        static constexpr std::string_view separator = " - ";
        // The set holds each class index once, however many fields it has.
        std::set<std::string, unicode::CanonicalLess> indices;
        for (const auto& [key, unused] : values_) {
            if (!key.starts_with(prefix)) continue;
            // In "Class - X" the first separator overlaps the prefix: no index.
            const std::size_t at = key.find(separator);
            if (at == std::string::npos || at < prefix.size()) continue;
            // Example: "Class 12 - Name" has its separator at 8, giving index "12".
            indices.insert(key.substr(prefix.size(), at - prefix.size()));
        }
        // A module with no class keys yields no records.
        if (indices.empty()) return;

        const std::string* moduleVendor = value("Vendor");
        const std::string* bundleVersion = value("BundleVersion");
        for (const auto& index : orderedIndices(indices)) {
            const auto field = [&](std::string_view name) {
                // Builds the full key, e.g. "Class 0 - CID" for index "0".
                return value(std::string(prefix).append(index).append(separator).append(name));
            };
            const std::string* cid = field("CID");
            // A class without a CID is skipped.
            if (!cid || cid->empty()) continue;
            const std::string* name = field("Name");
            const std::string* vendor = field("Vendor");
            // An absent or empty class vendor falls back to the module's. An empty class version
            // is kept; only an absent one falls back.
            if (!vendor || vendor->empty()) vendor = moduleVendor;
            const std::string* subCategories = field("SubCategories");
            const std::string* category = field("Category");
            const std::string* version = field("Version");
            if (!version) version = bundleVersion;
            records.push_back(PluginClassRecord::make(
                *cid, name ? *name : std::string(), vendor ? *vendor : std::string(),
                PluginClassRecord::splitSubCategories(subCategories ? std::optional<std::string_view>(*subCategories)
                                                                    : std::nullopt),
                category ? *category : std::string(), version ? std::optional<std::string>(*version) : std::nullopt,
                PluginFormat::vst3));
        }
    }

    std::map<std::string, std::string, unicode::CanonicalLess> values_;
};

// VstPlugInfo > ... > obj class="VstPlugInfo" > string name="uid" | "name",
// each with its "value".
class PlugInfoV4Handler final : public XMLStreamHandler {
public:
    PluginNameTable names;

    void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) override {
        // Only an obj of class VstPlugInfo starts a new uid and name pair.
        if (path.size() == 3 && element == "obj" && attributes.find("class") == "VstPlugInfo") {
            uid_.reset();
            name_.reset();
        } else if (path.size() == 4 && element == "string" && frameIs(path, 3, "obj")) {
            const auto& key = path.back().name;
            if (key == "uid")
                uid_ = attribute(attributes, "value");
            else if (key == "name")
                name_ = attribute(attributes, "value");
        }
    }

    void didEnd(std::string_view element, std::string_view, const XMLPath& path) override {
        if (path.size() != 3 || element != "obj") return;
        // A record needs both a non-empty uid and a non-empty name.
        if (!uid_ || uid_->empty() || !name_ || name_->empty()) return;
        // Upper-casing makes uids differing only in case share one entry, and try_emplace keeps
        // the first name.
        names.try_emplace(unicode::uppercased(*uid_), std::move(*name_));
        // Clearing here stops the next obj from inheriting this one's fields.
        uid_.reset();
        name_.reset();
    }

private:
    std::optional<std::string> uid_;
    std::optional<std::string> name_;
};

// PluginManager > PluginCollections > PluginCollection name= type= > plugin
// cid=, the plug-ins either directly inside or inside folders.
class PluginManagerHandler final : public XMLStreamHandler {
public:
    std::vector<PluginCollection> collections;

    void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) override {
        if (isCollection(element, path)) {
            auto name = attributes.find("name");
            // A collection without a name leaves current_ empty, so its plug-ins are ignored. A
            // missing type becomes an empty string.
            if (name)
                current_ = Current{std::string(*name), attribute(attributes, "type").value_or(""), {}};
            else
                current_.reset();
        } else if (current_ && element == "plugin" && path.size() >= 4 && frameIs(path, 3, "PluginCollection")) {
            // Cubase 14 groups a collection's plug-ins in folders: a plug-in
            // at any depth below the collection belongs to it.
            auto cid = attributes.find("cid");
            // Empty cids are skipped; repeated cids are kept in file order.
            if (cid && !cid->empty()) current_->uids.emplace_back(*cid);
        }
    }

    void didEnd(std::string_view element, std::string_view, const XMLPath& path) override {
        // Only the end of a collection element at depth 3 with a pending collection commits.
        if (path.size() != 3 || element != "PluginCollection" || !current_) return;
        collections.push_back(
            PluginCollection::make(std::move(current_->name), std::move(current_->type), std::move(current_->uids)));
        current_.reset();
    }

private:
    struct Current {
        std::string name;
        std::string type;
        std::vector<std::string> uids;
    };

    static bool isCollection(std::string_view element, const XMLPath& path) {
        return path.size() == 3 && element == "PluginCollection" && frameIs(path, 2, "PluginCollections");
    }

    std::optional<Current> current_;
};

}  // namespace

// Returns the records of every module, in file order and index order within each module.
std::vector<PluginClassRecord> parseModuleCache(std::string_view data) {
    ModuleCacheHandler handler;
    XMLStream::parse(data, "Module Cache.xml", "ModuleManager", handler);
    return std::move(handler.records);
}

PluginNameTable parsePlugInfoV4(std::string_view data) {
    PlugInfoV4Handler handler;
    XMLStream::parse(data, "VstPlugInfoV4.xml", "VstPlugInfo", handler);
    return std::move(handler.names);
}

std::vector<PluginCollection> parsePluginManager(std::string_view data) {
    PluginManagerHandler handler;
    XMLStream::parse(data, "PluginManager.xml", "PluginManager", handler);
    return std::move(handler.collections);
}

}  // namespace vexmoor::PluginCacheParser
