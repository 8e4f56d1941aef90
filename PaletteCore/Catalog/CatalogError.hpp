#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// The one error of Cubase's file readers and of the command registry. It
// carries no message of its own: `description()` (also `what()`) is its
// plain textual form, such as
//   malformedXML(source: "Key Commands.xml", line: 3, reason: "no element found")
class CatalogError : public std::runtime_error, public Transferable<CatalogError> {
public:
    struct CatalogTooLarge {
        std::int64_t needed = 0;
        std::int64_t limit = 0;
        friend bool operator==(const CatalogTooLarge&, const CatalogTooLarge&) = default;
    };
    struct MalformedXML {
        std::string source;  // the file name
        std::int64_t line = 0;
        std::string reason;  // the parser's text, or "unknown error"
        friend bool operator==(const MalformedXML&, const MalformedXML&) = default;
    };
    struct UnexpectedRoot {
        std::string source;
        std::string found;
        std::string expected;
        friend bool operator==(const UnexpectedRoot&, const UnexpectedRoot&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<CatalogTooLarge, MalformedXML, UnexpectedRoot>;
    enum class Kind { catalogTooLarge, malformedXML, unexpectedRoot };

    explicit CatalogError(Value value);

    static CatalogError catalogTooLarge(std::int64_t needed, std::int64_t limit);
    static CatalogError malformedXML(std::string source, std::int64_t line, std::string reason);
    static CatalogError unexpectedRoot(std::string source, std::string found, std::string expected);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    std::string description() const { return what(); }

    friend bool operator==(const CatalogError& a, const CatalogError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CatalogError> {
    std::size_t operator()(const vexmoor::CatalogError& error) const noexcept;
};
