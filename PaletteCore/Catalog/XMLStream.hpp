#pragma once

#include "PaletteCore/Catalog/CatalogError.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexmoor {

// One open element of the path.
struct XMLFrame {
    std::string element;              // as the parser reports it, prefix included
    std::optional<std::string> name;  // the element's "name" attribute

    friend bool operator==(const XMLFrame&, const XMLFrame&) = default;
};

// The open elements from the root (depth 1) down to the element of the event.
using XMLPath = std::vector<XMLFrame>;

// The frame at `depth` (root = 1) exists and is an `element`, and, in the
// second form, its "name" attribute is `name`. Exact comparisons.
bool frameIs(const XMLPath& path, std::size_t depth, std::string_view element);
bool frameIs(const XMLPath& path, std::size_t depth, std::string_view element, std::string_view name);

// The attributes of one element start, decoded. A view into the parser's
// buffers: valid only during the callback.
class XMLAttributes {
public:
    // `pairs`: name, value, name, value, ..., nullptr.
    explicit XMLAttributes(const char* const* pairs) : pairs_(pairs) {}

    std::optional<std::string_view> find(std::string_view name) const;

    class Iterator {
    public:
        explicit Iterator(const char* const* at) : at_(at) {}
        std::pair<std::string_view, std::string_view> operator*() const { return {at_[0], at_[1]}; }
        Iterator& operator++() {
            at_ += 2;
            return *this;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const char* const* at_;
    };
    Iterator begin() const { return Iterator(pairs_); }
    Iterator end() const;

private:
    const char* const* pairs_;
};

// What XMLStream::parse drives. Callbacks arrive synchronously, in document
// order, on the caller's thread; `path` ends with the element of the event.
class XMLStreamHandler {
public:
    virtual ~XMLStreamHandler() = default;
    virtual void didStart(std::string_view element, const XMLAttributes& attributes, const XMLPath& path) = 0;
    // `text`: the character data since the last element start or end,
    // untrimmed; for an element with children only the text after the last.
    virtual void didEnd(std::string_view element, std::string_view text, const XMLPath& path) = 0;
};

namespace XMLStream {

// Streams `data` through `handler` in one pass, never building a tree.
// A root element other than `root` (exact) throws unexpectedRoot before any
// event; a document that is not well-formed throws malformedXML with the
// parser's line and reason, after the events of the part before the fault.
// `source` names the file in errors. External entities and DTDs are never
// loaded; CDATA sections, comments and processing instructions contribute
// nothing.
void parse(std::string_view data, std::string_view source, std::string_view root, XMLStreamHandler& handler);

}  // namespace XMLStream

}  // namespace vexmoor
