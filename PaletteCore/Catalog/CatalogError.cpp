#include "PaletteCore/Catalog/CatalogError.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/QuotedText.hpp"

namespace vexmoor {
namespace {

std::string describe(const CatalogError::Value& value) {
    return std::visit(Overloaded{
                          [](const CatalogError::CatalogTooLarge& e) {
                              return "catalogTooLarge(needed: " + std::to_string(e.needed) +
                                     ", limit: " + std::to_string(e.limit) + ")";
                          },
                          [](const CatalogError::MalformedXML& e) {
                              return "malformedXML(source: " + quotedText(e.source) +
                                     ", line: " + std::to_string(e.line) + ", reason: " + quotedText(e.reason) + ")";
                          },
                          [](const CatalogError::UnexpectedRoot& e) {
                              return "unexpectedRoot(source: " + quotedText(e.source) +
                                     ", found: " + quotedText(e.found) + ", expected: " + quotedText(e.expected) + ")";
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
