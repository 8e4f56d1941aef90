#include "PaletteCore/Catalog/CatalogError.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <cstdio>

namespace vexmoor {
namespace {

// A text value in double quotes, escaped so that the form stays on one line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[10];
                    std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string describe(const CatalogError::Value& value) {
    return std::visit(Overloaded{
                          [](const CatalogError::CatalogTooLarge& e) {
                              return "catalogTooLarge(needed: " + std::to_string(e.needed) +
                                     ", limit: " + std::to_string(e.limit) + ")";
                          },
                          [](const CatalogError::MalformedXML& e) {
                              return "malformedXML(source: " + quoted(e.source) + ", line: " + std::to_string(e.line) +
                                     ", reason: " + quoted(e.reason) + ")";
                          },
                          [](const CatalogError::UnexpectedRoot& e) {
                              return "unexpectedRoot(source: " + quoted(e.source) + ", found: " + quoted(e.found) +
                                     ", expected: " + quoted(e.expected) + ")";
                          },
                      },
                      value);
}

}  // namespace

CatalogError::CatalogError(Value value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

CatalogError CatalogError::catalogTooLarge(std::int64_t needed, std::int64_t limit) {
    return CatalogError(CatalogTooLarge{needed, limit});
}

CatalogError CatalogError::malformedXML(std::string source, std::int64_t line, std::string reason) {
    return CatalogError(MalformedXML{std::move(source), line, std::move(reason)});
}

CatalogError CatalogError::unexpectedRoot(std::string source, std::string found, std::string expected) {
    return CatalogError(UnexpectedRoot{std::move(source), std::move(found), std::move(expected)});
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CatalogError>::operator()(const vexmoor::CatalogError& error) const noexcept {
    using vexmoor::hashAppend;
    std::size_t seed = error.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const vexmoor::CatalogError::CatalogTooLarge& e) {
                       hashAppend(seed, e.needed);
                       hashAppend(seed, e.limit);
                   },
                   [&](const vexmoor::CatalogError::MalformedXML& e) {
                       hashAppend(seed, e.source);
                       hashAppend(seed, e.line);
                       hashAppend(seed, e.reason);
                   },
                   [&](const vexmoor::CatalogError::UnexpectedRoot& e) {
                       hashAppend(seed, e.source);
                       hashAppend(seed, e.found);
                       hashAppend(seed, e.expected);
                   },
               },
               error.value());
    return seed;
}
