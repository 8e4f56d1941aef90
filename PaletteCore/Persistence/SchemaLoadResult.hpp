#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace vexmoor {

// What reading one document file gave.
template <class T>
struct SchemaLoadResult {
    // Schema 1 or less (or none) and the document decoded.
    struct Loaded {
        T document;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    // Schema 2 or more; the document when it still decoded.
    struct NewerSchema {
        std::int64_t schema = 0;
        std::optional<T> document;
        friend bool operator==(const NewerSchema&, const NewerSchema&) = default;
    };
    // Not an object with an integer or absent "schema", or a current schema
    // whose document did not decode. `movedTo` when it was moved aside.
    struct Corrupt {
        std::optional<std::filesystem::path> movedTo;
        friend bool operator==(const Corrupt&, const Corrupt&) = default;
    };
    // Reading failed for a reason other than the file's absence.
    struct Unreadable {
        std::int32_t errorNumber = 0;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct Missing {
        friend bool operator==(const Missing&, const Missing&) = default;
    };

    std::variant<Loaded, NewerSchema, Corrupt, Unreadable, Missing> value;

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const SchemaLoadResult&, const SchemaLoadResult&) = default;
};

}  // namespace vexmoor
