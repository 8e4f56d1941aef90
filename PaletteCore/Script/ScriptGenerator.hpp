#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace vexmoor {

// Turns the script template into the MIDI Remote script of one catalog. Pure:
// no state, no input or output; may run on any thread. The engine reads the
// installed script back by its lines, so the configuration block has a fixed
// layout down to each space and line feed.
class ScriptGenerator {
public:
    ScriptGenerator() = delete;

    static constexpr std::string_view templateFileName = "Tesk_Vexmoor.template.js";
    // Replaced by the configuration; before generation the spot reads as null.
    static constexpr std::string_view placeholder = "/*@CONFIG@*/null";
    // Most candidates added to the hot set; the pinned commands come on top.
    static constexpr std::size_t maxHotCommands = 24;
    // Always hot when the catalog has them.
    static const std::array<CommandKey, 2>& pinnedHotCommands();
    // Bindings the script's context page may hold, and what takes them.
    static constexpr std::int64_t contextBindingBudget = 100;
    static constexpr std::int64_t sensorBindingCount = 10;
    static constexpr std::int64_t slotViewerBindingCount = 51;

    struct Options {
        bool slotViewers = false;
        friend bool operator==(const Options&, const Options&) = default;
    };

    struct Script {
        std::string text;
        std::string configJSON;
        // 8 lower-case hex digits over the hot set and the slot-viewer option.
        std::string hotFingerprint;
        std::vector<std::int64_t> hotIDs;  // ascending
        std::int64_t maxId = -1;           // -1 without commands
        std::vector<std::int64_t> banks;   // distinct id / 128, ascending
        std::int64_t contextBindingCount = 0;
        friend bool operator==(const Script&, const Script&) = default;
    };

    // Why no script was generated. Its text is the case with its payload:
    // catalogTooLarge(maxId: 9000), templateMismatch("...").
    class Failure : public std::runtime_error, public Transferable<Failure> {
    public:
        struct CatalogTooLarge {
            std::int64_t maxId = 0;
            friend bool operator==(const CatalogTooLarge&, const CatalogTooLarge&) = default;
        };
        struct NegativeCommandID {
            std::int64_t id = 0;
            friend bool operator==(const NegativeCommandID&, const NegativeCommandID&) = default;
        };
        struct DuplicateCommandID {
            std::int64_t id = 0;
            friend bool operator==(const DuplicateCommandID&, const DuplicateCommandID&) = default;
        };
        struct InvalidCatalogHash {
            std::string hash;
            friend bool operator==(const InvalidCatalogHash&, const InvalidCatalogHash&) = default;
        };
        struct TemplateMismatch {
            std::string reason;
            friend bool operator==(const TemplateMismatch&, const TemplateMismatch&) = default;
        };
        // Alternatives in declaration order: the index is the case.
        using Value =
            std::variant<CatalogTooLarge, NegativeCommandID, DuplicateCommandID, InvalidCatalogHash, TemplateMismatch>;
        enum class Kind {
            catalogTooLarge,
            negativeCommandID,
            duplicateCommandID,
            invalidCatalogHash,
            templateMismatch
        };

        explicit Failure(Value value);

        static Failure catalogTooLarge(std::int64_t maxId) { return Failure(CatalogTooLarge{maxId}); }
        static Failure negativeCommandID(std::int64_t id) { return Failure(NegativeCommandID{id}); }
        static Failure duplicateCommandID(std::int64_t id) { return Failure(DuplicateCommandID{id}); }
        static Failure invalidCatalogHash(std::string hash) { return Failure(InvalidCatalogHash{std::move(hash)}); }
        static Failure templateMismatch(std::string reason) { return Failure(TemplateMismatch{std::move(reason)}); }

        Kind kind() const { return static_cast<Kind>(value_.index()); }
        const Value& value() const { return value_; }
        std::string description() const { return what(); }

        friend bool operator==(const Failure& a, const Failure& b) { return a.value_ == b.value_; }

    private:
        Value value_;
    };

    // The script for these commands (only id and key are read), without the
    // hidden ids. `hotIDs` are candidates for the hot set, best first.
    // Throws Failure for the first check that fails; nothing partial.
    static Script generate(std::string_view templateText, const std::vector<Command>& commands,
                           const std::unordered_set<std::int64_t>& hiddenIDs, const std::vector<std::int64_t>& hotIDs,
                           std::string_view catalogHash, AppVariant variant, Options options);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptGenerator::Options> {
    std::size_t operator()(const vexmoor::ScriptGenerator::Options& options) const noexcept {
        return options.slotViewers ? 1 : 0;
    }
};

template <>
struct std::hash<vexmoor::ScriptGenerator::Script> {
    std::size_t operator()(const vexmoor::ScriptGenerator::Script& script) const noexcept;
};

template <>
struct std::hash<vexmoor::ScriptGenerator::Failure> {
    std::size_t operator()(const vexmoor::ScriptGenerator::Failure& failure) const noexcept;
};
