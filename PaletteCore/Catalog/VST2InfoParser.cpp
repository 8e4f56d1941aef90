/*
 * Reads Cubase's VST2 plug-in information file and its VST2 blacklist with streaming handlers
 * driven by XMLStream. The information handler collects each entry item's group and property
 * strings and builds a vst2 record when the item ends. The blacklist handler gathers trimmed
 * attribute names, values and texts found below the BlackList member. Each parse function hands
 * XMLStream::parse the file name and expected root, then moves the handler's result out.
 */
#include "PaletteCore/Catalog/VST2InfoParser.hpp"

#include "PaletteCore/Catalog/XMLStream.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vexmoor::PluginCacheParser {
namespace {

// Vst2xPlugins > list "Entries" > item (one plug-in) > string "Group"
// value=, and item > ... > member "Vst2xPlugInfo" > string name= value=
// (the plug-in's properties).
class VST2InfoHandler final : public XMLStreamHandler {
public:
    std::vector<PluginClassRecord> records;

    void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) override {
        // A new item clears the previous item's group and properties so nothing carries over
        // between plug-ins.
        if (isEntry(element, path)) {
            group_.reset();
            fields_.clear();
        } else if (path.size() == 4 && element == "string" && path.back().name == "Group" && frameIs(path, 3, "item")) {
            auto value = attributes.find("value");
            // A Group string without a value leaves the group absent, so the record gets no path.
            group_ = value ? std::optional<std::string>(*value) : std::nullopt;
        } else if (path.size() == 6 && element == "string" && frameIs(path, 5, "member", "Vst2xPlugInfo")) {
            auto name = attributes.find("name");
            auto value = attributes.find("value");
            // A repeated property name replaces the earlier value; a property lacking a name or a
            // value is ignored.
            if (name && value) fields_.insert_or_assign(std::string(*name), std::string(*value));
        }
    }

    // The item's state is left for the next item's start to clear.
    void didEnd(std::string_view element, std::string_view, const XMLPath& path) override {
        if (!isEntry(element, path)) return;
        const std::string* cid = field("cid");
        const std::string* name = field("name");
        // An item without a non-empty cid and a non-empty name yields no record.
        if (!cid || cid->empty() || !name || name->empty()) return;

        // Cubase names the group after the plug-in's file, behind this prefix.
        static constexpr std::string_view groupPrefix = "Vst2xPlug\\";
        std::optional<std::string> file = group_;
        // A group written as Vst2xPlug\Foo.dll becomes Foo.dll; a group without the prefix is kept
        // whole as the path.
        if (file && unicode::hasCharacterPrefix(*file, groupPrefix)) file->erase(0, groupPrefix.size());

        const std::string* vendor = field("vendor");
        const std::string* subCategory = field("subCategory");
        const std::string* version = field("vendorVersion");
        // Every VST2 record gets the audio module class category, so isPluginClass accepts it; a
        // missing vendor becomes empty and a missing version stays absent.
        records.push_back(PluginClassRecord::make(
            *cid, *name, vendor ? *vendor : std::string(),
            PluginClassRecord::splitSubCategories(subCategory ? std::optional<std::string_view>(*subCategory)
                                                              : std::nullopt),
            std::string(PluginClassRecord::audioModuleClass),
            version ? std::optional<std::string>(*version) : std::nullopt, PluginFormat::vst2, std::move(file)));
    }

private:
    static bool isEntry(std::string_view element, const XMLPath& path) {
        return path.size() == 3 && element == "item" && frameIs(path, 2, "list", "Entries");
    }

    const std::string* field(const std::string& key) const {
        auto found = fields_.find(key);
        return found == fields_.end() ? nullptr : &found->second;
    }

    std::optional<std::string> group_;
    // Property names are compared canonically, so equivalent spellings of one name are one field.
    std::map<std::string, std::string, unicode::CanonicalLess> fields_;
};

// Everything below the member "BlackList", at any depth: attribute names
// and values, and element texts.
class VST2BlacklistHandler final : public XMLStreamHandler {
public:
    PluginEntrySet entries;

    void didStart(std::string_view, const XMLAttributes& attributes, const XMLPath& path) override {
        if (!belowBlackList(path)) return;
        // An attribute value may end in a line break written as a character
        // reference: only spaces and tabs are trimmed from attributes.
        for (auto key : {"name", "value"})
            if (auto text = attributes.find(key)) insert(unicode::trimmedHorizontalWhitespace(*text));
    }

    void didEnd(std::string_view, std::string_view text, const XMLPath& path) override {
        // Element texts are trimmed of line breaks as well as spaces; a text that trims to nothing
        // is dropped by insert.
        if (belowBlackList(path)) insert(unicode::trimmedWhitespaceAndNewlines(text));
    }

private:
    static bool belowBlackList(const XMLPath& path) {
        return std::any_of(path.begin(), path.end() - 1, [](const XMLFrame& frame) {
            return frame.element == "member" && frame.name == "BlackList";
        });
    }

    void insert(std::string_view entry) {
        // The set merges canonically equivalent entries, so one entry written both as attribute
        // and as text is kept once.
        if (!entry.empty()) entries.emplace(entry);
    }
};

}  // namespace

std::vector<PluginClassRecord> parseVST2Infos(std::string_view data) {
    VST2InfoHandler handler;
    XMLStream::parse(data, "Vst2xPlugin Infos.xml", "Vst2xPlugins", handler);
    return std::move(handler.records);
}

PluginEntrySet parseVST2Blacklist(std::string_view data) {
    VST2BlacklistHandler handler;
    XMLStream::parse(data, "Vst2xPlugin Blacklist.xml", "Vst2xBlacklist", handler);
    return std::move(handler.entries);
}

}  // namespace vexmoor::PluginCacheParser
