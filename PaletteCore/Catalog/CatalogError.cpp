#include "PaletteCore/Catalog/CatalogError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

std::string describe(const CatalogError::Value& value) {
    return std::visit(Overloaded{
                          [](const CatalogError::CatalogTooLarge& e) {
                              return CaseText("catalogTooLarge").add("needed", e.needed).add("limit", e.limit).str();
                          },
                          [](const CatalogError::MalformedXML& e) {
                              return CaseText("malformedXML")
                                  .add("source", e.source)
                                  .add("line", e.line)
                                  .add("reason", e.reason)
                                  .str();
                          },
                          [](const CatalogError::UnexpectedRoot& e) {
                              return CaseText("unexpectedRoot")
                                  .add("source", e.source)
                                  .add("found", e.found)
                                  .add("expected", e.expected)
                                  .str();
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
