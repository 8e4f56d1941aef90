#include "PaletteCore/Catalog/KeyCommandsParser.hpp"

#include "PaletteCore/Catalog/XMLStream.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace vexmoor::KeyCommandsParser {

// The file's shape: KeyCommands > list "Categories" | list "Macros" > item
// (a category or a macro) > string "Name" and list "Commands" > item (a
// command or a step) > string "Name", its keys (strings "Key" or the items
// of a list "Key") or, in a macro, string "Category". Names and keys are
// joined when an item ends, so their order inside the item does not matter.
class Handler final : public XMLStreamHandler {
public:
    KeyCommandsDocument document;

    void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) override {
        const std::size_t depth = path.size();
        const XMLFrame& frame = path.back();
        switch (depth) {
            case 2:
                section_ = frameIs(path, 2, "list", "Categories") ? Section::categories
                           : frameIs(path, 2, "list", "Macros")   ? Section::macros
                                                                  : Section::other;
                break;
            case 3:
                if (element == "item") {
                    outerName_.reset();
                    innerCommands_.clear();
                    macroSteps_.clear();
                }
                break;
            case 4:
                if (frameIs(path, 3, "item") && element == "string" && frame.name == "Name")
                    outerName_ = optionalValue(attributes);
                break;
            case 5:
                if (element == "item" && inCommandsList(path)) {
                    innerName_.reset();
                    innerCategory_.reset();
                    innerKeys_.clear();
                }
                break;
            case 6:
                if (element == "string" && frameIs(path, 5, "item") && inCommandsList(path)) {
                    if (frame.name == "Name")
                        innerName_ = optionalValue(attributes);
                    else if (frame.name == "Key" && section_ == Section::categories)
                        appendKey(attributes);
                    else if (frame.name == "Category" && section_ == Section::macros)
                        innerCategory_ = optionalValue(attributes);
                }
                break;
            case 7:
                if (section_ == Section::categories && element == "item" && frameIs(path, 6, "list", "Key") &&
                    inCommandsList(path))
                    appendKey(attributes);
                break;
            default:
                break;
        }
    }

    void didEnd(std::string_view element, std::string_view, const XMLPath& path) override {
        switch (path.size()) {
            case 2:
                section_ = Section::other;
                break;
            case 3:
                if (element == "item") commitOuter();
                break;
            case 5:
                if (element == "item" && inCommandsList(path)) commitInner();
                break;
            default:
                break;
        }
    }

private:
    enum class Section { other, categories, macros };

    static bool inCommandsList(const XMLPath& path) { return frameIs(path, 4, "list", "Commands"); }

    static std::optional<std::string> optionalValue(const XMLAttributes& attributes) {
        auto value = attributes.find("value");
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    void appendKey(const XMLAttributes& attributes) {
        auto value = attributes.find("value");
        if (value && !value->empty()) innerKeys_.emplace_back(*value);
    }

    static bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

    // The pending state is left for the next item's start to clear: an item
    // commits once, at its own end, so moving out of it is safe.
    void commitInner() {
        if (isEmpty(innerName_)) return;
        if (section_ == Section::categories) {
            innerCommands_.emplace_back(*innerName_, std::move(innerKeys_));
            innerKeys_.clear();
        } else if (section_ == Section::macros && !isEmpty(innerCategory_)) {
            macroSteps_.push_back({*innerCategory_, *innerName_});
        }
    }

    void commitOuter() {
        if (isEmpty(outerName_)) return;
        if (section_ == Section::categories) {
            for (auto& [name, keys] : innerCommands_)
                document.commands.push_back({.key = {*outerName_, std::move(name)}, .keys = std::move(keys)});
            innerCommands_.clear();
        } else if (section_ == Section::macros) {
            document.macros.push_back({.name = *outerName_, .steps = std::move(macroSteps_)});
            macroSteps_.clear();
        }
    }

    Section section_ = Section::other;
    std::optional<std::string> outerName_;
    std::vector<std::pair<std::string, std::vector<std::string>>> innerCommands_;
    std::vector<CommandKey> macroSteps_;
    std::optional<std::string> innerName_;
    std::optional<std::string> innerCategory_;
    std::vector<std::string> innerKeys_;
};

KeyCommandsDocument parse(std::string_view data) {
    Handler handler;
    // Cubase writes about 130 bytes per command; growing the list instead
    // costs more than the parse itself. Capped: the bytes may be anything.
    handler.document.commands.reserve(std::min<std::size_t>(data.size() / 128, 16384));
    XMLStream::parse(data, "Key Commands.xml", "KeyCommands", handler);
    return std::move(handler.document);
}

}  // namespace vexmoor::KeyCommandsParser
