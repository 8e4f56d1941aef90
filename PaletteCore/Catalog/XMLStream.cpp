#include "PaletteCore/Catalog/XMLStream.hpp"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace vexmoor {

bool frameIs(const XMLPath& path, std::size_t depth, std::string_view element) {
    return depth >= 1 && depth <= path.size() && path[depth - 1].element == element;
}

bool frameIs(const XMLPath& path, std::size_t depth, std::string_view element, std::string_view name) {
    return frameIs(path, depth, element) && path[depth - 1].name == name;
}

std::optional<std::string_view> XMLAttributes::find(std::string_view name) const {
    for (const char* const* at = pairs_; *at; at += 2)
        if (name == at[0]) return std::string_view(at[1]);
    return std::nullopt;
}

XMLAttributes::Iterator XMLAttributes::end() const {
    const char* const* at = pairs_;
    while (*at) at += 2;
    return Iterator(at);
}

namespace XMLStream {
namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

class Delegate {
public:
    Delegate(XML_Parser parser, std::string_view root, XMLStreamHandler& handler)
        : parser_(parser), root_(root), handler_(handler) {}

    std::optional<std::string> unexpectedRoot;
    // A handler must not fail; should one throw all the same (out of
    // memory), the parse stops and the exception goes to the caller.
    std::exception_ptr failure;

    static void XMLCALL start(void* self, const XML_Char* element, const XML_Char** attributes) {
        static_cast<Delegate*>(self)->guarded([&](Delegate& d) { d.didStart(element, attributes); });
    }
    static void XMLCALL end(void* self, const XML_Char* element) {
        static_cast<Delegate*>(self)->guarded([&](Delegate& d) { d.didEnd(element); });
    }
    static void XMLCALL characters(void* self, const XML_Char* text, int length) {
        auto& delegate = *static_cast<Delegate*>(self);
        if (delegate.inCDATA_) return;
        delegate.guarded([&](Delegate& d) { d.text_.append(text, static_cast<std::size_t>(length)); });
    }
    static void XMLCALL startCDATA(void* self) { static_cast<Delegate*>(self)->inCDATA_ = true; }
    static void XMLCALL endCDATA(void* self) { static_cast<Delegate*>(self)->inCDATA_ = false; }

private:
    // expat may still deliver the rest of the current token after a stop
    // (the end of an empty-element tag): nothing after a stop counts.
    template <class F>
    void guarded(F&& body) {
        if (stopped_) return;
        try {
            body(*this);
        } catch (...) {
            failure = std::current_exception();
            stop();
        }
    }

    void stop() {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    void didStart(std::string_view element, const XML_Char** attributes) {
        if (path_.empty() && element != root_) {
            unexpectedRoot = std::string(element);
            stop();
            return;
        }
        XMLAttributes view(attributes);
        auto name = view.find("name");
        path_.push_back({std::string(element), name ? std::optional<std::string>(*name) : std::nullopt});
        text_.clear();
        handler_.didStart(element, view, path_);
    }

    void didEnd(std::string_view element) {
        handler_.didEnd(element, text_, path_);
        path_.pop_back();
        text_.clear();
    }

    XML_Parser parser_;
    std::string_view root_;
    XMLStreamHandler& handler_;
    XMLPath path_;
    std::string text_;
    bool inCDATA_ = false;
    bool stopped_ = false;
};

}  // namespace

void parse(std::string_view data, std::string_view source, std::string_view root, XMLStreamHandler& handler) {
    // No namespace processing, no external-entity handler and the default
    // of never parsing parameter entities: nothing outside `data` is read.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw std::bad_alloc();
    Delegate delegate(parser.get(), root, handler);
    XML_SetUserData(parser.get(), &delegate);
    XML_SetElementHandler(parser.get(), Delegate::start, Delegate::end);
    XML_SetCharacterDataHandler(parser.get(), Delegate::characters);
    XML_SetCdataSectionHandler(parser.get(), Delegate::startCDATA, Delegate::endCDATA);

    // expat takes an int length: feed larger documents in pieces.
    constexpr std::size_t maxChunk = 1u << 30;
    bool ok = true;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(data.size() - offset, maxChunk);
        const bool last = offset + length == data.size();
        ok = XML_Parse(parser.get(), data.data() + offset, static_cast<int>(length), last) == XML_STATUS_OK;
        offset += length;
    } while (ok && offset < data.size());

    if (delegate.failure) std::rethrow_exception(delegate.failure);
    if (delegate.unexpectedRoot)
        throw CatalogError::unexpectedRoot(std::string(source), std::move(*delegate.unexpectedRoot), std::string(root));
    if (ok) return;
    const XML_LChar* reason = XML_ErrorString(XML_GetErrorCode(parser.get()));
    throw CatalogError::malformedXML(std::string(source),
                                     static_cast<std::int64_t>(XML_GetCurrentLineNumber(parser.get())),
                                     reason ? reason : "unknown error");
}

}  // namespace XMLStream
}  // namespace vexmoor
