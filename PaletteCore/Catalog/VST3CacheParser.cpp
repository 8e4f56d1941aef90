/*
 * Reads Cubase's VST3 plug-in cache and its VST3 block list with streaming handlers driven by
 * XMLStream. The cache handler gathers one module's path, vendor, per-class property texts and
 * compatible uids as their elements end, then turns each class with a cid into a vst3 record when
 * the module element ends. The block-list handler keeps the trimmed path of each plugin element.
 * Both parse functions pass the file name and the root "plugins" to XMLStream::parse and move the
 * result out.
 */
#include "PaletteCore/Catalog/VST3CacheParser.hpp"

#include "PaletteCore/Catalog/XMLStream.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vexmoor::PluginCacheParser {
namespace {

// Element texts are indented like the file: every text read here is
// trimmed of white space, tabs included, and line breaks.
std::string_view trimmedText(std::string_view text) { return unicode::trimmedWhitespaceAndNewlines(text); }

// plugins > plugin (one module) > path, vendor, class > one element per
// property (cid, name, vendor, category, subCategories, version, ...) and
// compatibility > compatUID. A module's records are made at its end, so the
// order of path, vendor and classes inside it does not matter.
class VST3CacheHandler final : public XMLStreamHandler {
public:
    std::vector<PluginClassRecord> records;

    void didStart(std::string_view element, const XMLAttributes&, const XMLPath& path) override {
        // A module start clears the previous module's path, vendor and classes, so a module
        // without a path element gets no path.
        if (path.size() == 2 && element == "plugin") {
            pluginPath_.reset();
            pluginVendor_.reset();
            classes_.clear();
        } else if (path.size() == 3 && element == "class") {
            // Each class starts from empty fields, since the previous class was moved out at its
            // end.
            current_ = {};
        }
    }

    void didEnd(std::string_view element, std::string_view text, const XMLPath& path) override {
        switch (path.size()) {
            case 2:
                if (element == "plugin") commitModule();
                break;
            case 3:
                // Only children of a plugin element count; a path, vendor or class elsewhere at
                // this depth is ignored.
                if (!frameIs(path, 2, "plugin")) break;
                if (element == "path")
                    pluginPath_ = std::string(trimmedText(text));
                else if (element == "vendor")
                    pluginVendor_ = std::string(trimmedText(text));
                else if (element == "class")
                    classes_.push_back(std::move(current_));
                break;
            case 4:
                if (frameIs(path, 3, "class"))
                    current_.fields.insert_or_assign(std::string(element), trimmedText(text));
                break;
            case 5:
                if (element == "compatUID" && frameIs(path, 4, "compatibility") && frameIs(path, 3, "class"))
                    if (auto uid = trimmedText(text); !uid.empty()) current_.compatUIDs.emplace_back(uid);
                break;
            default:
                break;
        }
    }

private:
    struct ClassFields {
        std::map<std::string, std::string, unicode::CanonicalLess> fields;
        std::vector<std::string> compatUIDs;

        const std::string* field(const std::string& key) const {
            auto found = fields.find(key);
            return found == fields.end() ? nullptr : &found->second;
        }
    };

    void commitModule() {
        for (auto& entry : classes_) {
            const std::string* cid = entry.field("cid");
            // A class without a non-empty cid yields no record.
            if (!cid || cid->empty()) continue;
            const std::string* vendor = entry.field("vendor");
            // A class's own non-empty vendor wins; otherwise the module's vendor, and with
            // neither, empty: class vendor "" in a module of vendor "Acme" gives "Acme".
            std::string classVendor = vendor && !vendor->empty() ? *vendor : pluginVendor_.value_or("");
            const std::string* name = entry.field("name");
            const std::string* subCategories = entry.field("subCategories");
            const std::string* category = entry.field("category");
            const std::string* version = entry.field("version");
            // Every class of the module gets a copy of the module path, while the compatible uids
            // are moved because the entry is not used again.
            records.push_back(PluginClassRecord::make(
                *cid, name ? *name : std::string(), std::move(classVendor),
                PluginClassRecord::splitSubCategories(subCategories ? std::optional<std::string_view>(*subCategories)
                                                                    : std::nullopt),
                category ? *category : std::string(), version ? std::optional<std::string>(*version) : std::nullopt,
                PluginFormat::vst3, pluginPath_, std::move(entry.compatUIDs)));
        }
        // Clearing here leaves no classes behind if a later module start were never seen.
        classes_.clear();
    }

    std::optional<std::string> pluginPath_;
    std::optional<std::string> pluginVendor_;
    std::vector<ClassFields> classes_;
    ClassFields current_;
};

class VST3BlocklistHandler final : public XMLStreamHandler {
public:
    PluginEntrySet paths;

    // Start events carry nothing this handler needs.
    void didStart(std::string_view, const XMLAttributes&, const XMLPath&) override {}

    void didEnd(std::string_view element, std::string_view text, const XMLPath& path) override {
        if (path.size() != 3 || element != "path" || !frameIs(path, 2, "plugin")) return;
        // Empty paths are dropped, and canonically equivalent paths are kept once.
        if (auto trimmed = trimmedText(text); !trimmed.empty()) paths.emplace(trimmed);
    }
};

}  // namespace

std::vector<PluginClassRecord> parseVST3Cache(std::string_view data) {
    VST3CacheHandler handler;
    XMLStream::parse(data, "vst3plugins.xml", "plugins", handler);
    return std::move(handler.records);
}

PluginEntrySet parseVST3Blocklist(std::string_view data) {
    VST3BlocklistHandler handler;
    XMLStream::parse(data, "vst3blocklist.xml", "plugins", handler);
    return std::move(handler.paths);
}

}  // namespace vexmoor::PluginCacheParser
