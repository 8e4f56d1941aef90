#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PaletteCore/Support/QuotedText.hpp"

namespace vexmoor {

// The one textual form of an error case (and of other enumeration values
// that reach logs): the case name, then its payload in parentheses, texts
// quoted, labelled values as `label: value`, an absent optional as nil:
//   CaseText("slotOutOfRange").add(128).str()          slotOutOfRange(128)
//   CaseText("invalidMessage").add("type", type)
//       .add("reason", reason).str()                   invalidMessage(type: nil, reason: "...")
// A case without payload is its bare name.
class CaseText {
public:
    explicit CaseText(std::string_view name) : text_(name) {}

    template <class T>
    CaseText& add(const T& value) {
        return raw({}, format(value));
    }
    template <class T>
    CaseText& add(std::string_view label, const T& value) {
        return raw(label, format(value));
    }
    // A value already in its textual form (a nested case, a list).
    CaseText& raw(std::string_view label, std::string_view value);

    std::string str() const { return open_ ? text_ + ")" : text_; }

    template <std::integral T>
    requires(!std::same_as<T, bool>) static std::string format(T value) { return std::to_string(value); }
    static std::string format(std::string_view text) { return quotedText(text); }
    static std::string format(const std::string& text) { return quotedText(text); }
    static std::string format(const char* text) { return quotedText(text); }
    static std::string format(const std::optional<std::string>& text) { return text ? quotedText(*text) : "nil"; }

private:
    std::string text_;
    bool open_ = false;
};

}  // namespace vexmoor
