#include "PaletteCore/Catalog/KeyCommandsParser.hpp"

#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"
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
                    outerName_ = {};
                    innerCommands_.clear();
                    macroSteps_.clear();
                    skippedInItem_ = 0;
                }
                break;
            case 4:
                if (frameIs(path, 3, "item") && element == "string" && frame.name == "Name")
                    outerName_ = boundedValue(attributes);
                break;
            case 5:
                if (element == "item" && inCommandsList(path)) {
                    innerName_ = {};
                    innerCategory_ = {};
                    innerKeys_.clear();
                    innerKeyTooLong_ = false;
                }
                break;
            case 6:
                if (element == "string" && frameIs(path, 5, "item") && inCommandsList(path)) {
                    if (frame.name == "Name")
                        innerName_ = boundedValue(attributes);
                    else if (frame.name == "Key" && section_ == Section::categories)
                        appendKey(attributes);
                    else if (frame.name == "Category" && section_ == Section::macros)
                        innerCategory_ = boundedValue(attributes);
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

    // A value, or none when absent; one longer than a field may be is never
    // copied, and makes its entry skipped.
    struct Value {
        std::optional<std::string> text;
        bool tooLong = false;
    };

    static Value boundedValue(const XMLAttributes& attributes) {
        auto value = attributes.find("value");
        if (!value) return {};
        if (value->size() > CubaseFiles::maxFieldBytes) return {.tooLong = true};
        return {.text = std::string(*value)};
    }

    void appendKey(const XMLAttributes& attributes) {
        auto value = attributes.find("value");
        if (value && value->size() > CubaseFiles::maxFieldBytes)
            innerKeyTooLong_ = true;
        else if (value && !value->empty())
            innerKeys_.emplace_back(*value);
    }

    static bool isEmpty(const Value& value) { return !value.tooLong && (!value.text || value.text->empty()); }

    // The pending state is left for the next item's start to clear: an item
    // commits once, at its own end, so moving out of it is safe.
    void commitInner() {
        if (isEmpty(innerName_)) return;
        if (section_ == Section::categories) {
            if (innerName_.tooLong || innerKeyTooLong_) {
                ++skippedInItem_;
                return;
            }
            innerCommands_.emplace_back(*innerName_.text, std::move(innerKeys_));
            innerKeys_.clear();
        } else if (section_ == Section::macros && !isEmpty(innerCategory_)) {
            if (innerName_.tooLong || innerCategory_.tooLong) {
                ++skippedInItem_;
                return;
            }
            macroSteps_.push_back({*innerCategory_.text, *innerName_.text});
        }
    }

    void commitOuter() {
        if (isEmpty(outerName_)) return;
        if (section_ == Section::categories) {
            if (outerName_.tooLong) {
                document.skippedEntries += static_cast<std::int64_t>(innerCommands_.size()) + skippedInItem_;
                return;
            }
            for (auto& [name, keys] : innerCommands_)
                document.commands.push_back({.key = {*outerName_.text, std::move(name)}, .keys = std::move(keys)});
            innerCommands_.clear();
            document.skippedEntries += skippedInItem_;
        } else if (section_ == Section::macros) {
            // A macro whose name is too long goes whole; one that lost a
            // step stays with the rest.
            if (outerName_.tooLong) {
                ++document.skippedEntries;
                return;
            }
            document.macros.push_back({.name = *outerName_.text, .steps = std::move(macroSteps_)});
            macroSteps_.clear();
            document.skippedEntries += skippedInItem_;
        }
    }

    Section section_ = Section::other;
    Value outerName_;
    std::vector<std::pair<std::string, std::vector<std::string>>> innerCommands_;
    std::vector<CommandKey> macroSteps_;
    std::int64_t skippedInItem_ = 0;  // commands or steps of the current item
    Value innerName_;
    Value innerCategory_;
    std::vector<std::string> innerKeys_;
    bool innerKeyTooLong_ = false;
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
