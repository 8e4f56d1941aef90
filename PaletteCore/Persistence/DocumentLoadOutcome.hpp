#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

namespace vexmoor {

// How a document store's document came to be.
struct DocumentLoadOutcome {
    // Read from the file, or saved since.
    struct Loaded {
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    // No file existed: the document is empty and written at the first save.
    struct Created {
        friend bool operator==(const Created&, const Created&) = default;
    };
    // The file belongs to a newer version; read-only.
    struct NewerSchema {
        std::int64_t schema = 0;
        friend bool operator==(const NewerSchema&, const NewerSchema&) = default;
    };
    // The file was corrupt and, when `movedTo` is given, moved there; the
    // document is empty.
    struct RecoveredFromCorrupt {
        std::optional<std::filesystem::path> movedTo;
        friend bool operator==(const RecoveredFromCorrupt&, const RecoveredFromCorrupt&) = default;
    };
    // Reading the file failed; the document is empty; read-only.
    struct Unreadable {
        std::int32_t errorNumber = 0;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };

    std::variant<Loaded, Created, NewerSchema, RecoveredFromCorrupt, Unreadable> value;

    static DocumentLoadOutcome loaded() { return {Loaded{}}; }
    static DocumentLoadOutcome created() { return {Created{}}; }
    static DocumentLoadOutcome newerSchema(std::int64_t schema) { return {NewerSchema{schema}}; }
    static DocumentLoadOutcome recoveredFromCorrupt(std::optional<std::filesystem::path> movedTo) {
        return {RecoveredFromCorrupt{std::move(movedTo)}};
    }
    static DocumentLoadOutcome unreadable(std::int32_t errorNumber) { return {Unreadable{errorNumber}}; }

    // Newer schema or unreadable: the file must not be replaced.
    bool isReadOnly() const noexcept {
        return std::holds_alternative<NewerSchema>(value) || std::holds_alternative<Unreadable>(value);
    }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const DocumentLoadOutcome&, const DocumentLoadOutcome&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::DocumentLoadOutcome> {
    std::size_t operator()(const vexmoor::DocumentLoadOutcome& outcome) const noexcept;
};
