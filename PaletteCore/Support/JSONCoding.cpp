/*
 * Implements the error types and shared helpers of the JSON codecs. DecodingError keeps its
 * description and coding path apart, so within() can prepend each enclosing key or index as an
 * error passes out of nested decoders, while what() carries both. The jsondetail helpers and
 * JSONObjectReader build those errors with fixed messages. writeJSONText and parseJSONText sit at
 * the text boundary: one adds optional slash escaping to the library's dump, and the other refuses
 * over-deep nesting before parsing and turns every parser failure into one dataCorrupted error.
 */
#include "PaletteCore/Support/JSONCoding.hpp"

#include <sstream>

namespace vexmoor {
namespace {

// Names the kind found, for type-mismatch messages; kinds not listed, such as the library's binary
// values, read as "a value".
std::string describe(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "a dictionary";
        default:
            return "a value";
    }
}

// Deepest nesting of arrays and objects, counted without parsing; stops
// counting once past the limit.
bool nestsTooDeep(std::string_view text) {
    // Counts opening minus closing brackets outside strings. A backslash skips the character after
    // it, so an escaped quote does not end the string, and the brackets in "[[" count nothing.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the 513th open level, before the library's recursive parser ever sees the
            // text.
            if (++depth > maxJSONDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

DecodingError::DecodingError(Kind kind, std::string description, std::string codingPath)
    : std::runtime_error(codingPath.empty() ? description : description + " (at " + codingPath + ")"),
      kind_(kind),
      description_(std::move(description)),
      codingPath_(std::move(codingPath)) {}

DecodingError DecodingError::within(std::string_view component) const {
    std::string path(component);
    if (!codingPath_.empty()) {
        // A dot goes before a key but not before an index: "[2]" within "b" gives "b[2]", and that
        // within "a" gives "a.b[2]".
        if (codingPath_.front() != '[') path += '.';
        path += codingPath_;
    }
    return DecodingError(kind_, description_, std::move(path));
}

EncodingError::EncodingError(std::string description)
    : std::runtime_error(description), description_(std::move(description)) {}

namespace jsondetail {

void typeMismatch(std::string_view expected, const Json& found) {
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        "Expected to decode " + std::string(expected) + " but found " + describe(found) + " instead.");
}

void numberDoesNotFit(const Json& found, std::string_view type) {
    throw DecodingError(DecodingError::Kind::dataCorrupted,
                        "Parsed JSON number <" + found.dump() + "> does not fit in " + std::string(type) + ".");
}

void nonConformingDouble(double value) {
    std::string name = std::isnan(value) ? "Double.nan" : value > 0 ? "Double.infinity" : "-Double.infinity";
    throw EncodingError("Unable to encode " + name + " directly in JSON.");
}

}  // namespace jsondetail

// The reader keeps a reference, so `json` must outlive it.
JSONObjectReader::JSONObjectReader(const Json& json) : json_(json) {
    if (!json.is_object()) jsondetail::typeMismatch("Dictionary", json);
}

const Json* JSONObjectReader::find(std::string_view key) const {
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
}

bool JSONObjectReader::has(std::string_view key) const {
    const Json* value = find(key);
    return value && !value->is_null();
}

// keyNotFound names the key only in its text and has no coding path; valueNotFound takes the key
// as its path.
void JSONObjectReader::throwKeyNotFound(std::string_view key) {
    throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
}

void JSONObjectReader::throwValueNotFound(std::string_view key) {
    throw DecodingError(DecodingError::Kind::valueNotFound, "Expected a value but found null instead.",
                        std::string(key));
}

std::string writeJSONText(const Json& json, JSONWriteOptions options) {
    // Indents by 2 when pretty and is compact otherwise. Non-ASCII stays UTF-8, and invalid UTF-8
    // becomes U+FFFD instead of throwing.
    std::string text = json.dump(options.pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    if (!options.escapeSlashes || text.find('/') == std::string::npos) return text;
    // A "/" can only stand inside a string: JSON has no other use for it.
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

Json parseJSONText(std::string_view text) {
    const auto invalid = [] {
        return DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    };
    if (nestsTooDeep(text)) throw invalid();
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        throw invalid();
    }
}

}  // namespace vexmoor
