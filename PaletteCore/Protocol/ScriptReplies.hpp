#pragma once

#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Protocol/ScriptTag.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The script's answers to tagged requests.

struct ScriptDone {
    ScriptTag tag = ScriptTag::first();
    bool ok = true;  // an absent "ok" is success
    // The insert slot the operation used, when it concerns one.
    std::optional<std::int64_t> slot;
    friend bool operator==(const ScriptDone&, const ScriptDone&) = default;
};

// One chunk of the plug-in list for a slot; a long list comes in several.
struct ScriptPluginChunk {
    struct Entry {
        std::string name;
        std::optional<std::string> vendor;
        std::optional<std::string> version;
        std::optional<std::string> format;
        std::optional<std::string> subCategories;  // joined by "|"
        std::string uid;

        // The non-empty pieces between "|", in order, untrimmed.
        std::vector<std::string> subCategoryList() const;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    ScriptTag tag = ScriptTag::first();
    std::int64_t slot = 0;
    std::optional<std::string> collection;
    std::int64_t from = 0;  // position of the first entry in the whole list
    std::int64_t total = 0;
    std::vector<Entry> entries;

    // from + the number of entries reaches total; never overflows.
    bool isLast() const;
    friend bool operator==(const ScriptPluginChunk&, const ScriptPluginChunk&) = default;
};

// Which of the asked command ids Cubase can perform now.
struct ScriptAvailability {
    ScriptTag tag = ScriptTag::first();
    std::vector<std::int64_t> available;
    std::vector<std::int64_t> unavailable;
    std::vector<std::int64_t> unknown;
    friend bool operator==(const ScriptAvailability&, const ScriptAvailability&) = default;
};

// The script's view of a slot as a flattened tree, for the diagnostics.
struct ScriptInspection {
    struct Node {
        std::int64_t id = 0;
        std::int64_t depth = 0;
        std::optional<std::string> type;
        std::optional<std::string> title;
        std::optional<std::string> uid;
        std::int64_t children = 0;
        std::optional<std::int64_t> parameters;
        friend bool operator==(const Node&, const Node&) = default;
    };

    ScriptTag tag = ScriptTag::first();
    std::int64_t slot = 0;
    std::vector<Node> nodes;
    friend bool operator==(const ScriptInspection&, const ScriptInspection&) = default;
};

// "error". `code` is set when "code" names one of the error codes exactly;
// `rawCode` keeps the text as received either way.
struct ScriptFailure {
    // Without a raw code, a given code also becomes the raw code.
    explicit ScriptFailure(std::optional<ScriptTag> tag = std::nullopt,
                           std::optional<PaletteErrorCode> code = std::nullopt,
                           std::optional<std::string> rawCode = std::nullopt,
                           std::optional<std::string> detail = std::nullopt);

    std::optional<ScriptTag> tag;  // absent for an error not tied to a request
    std::optional<PaletteErrorCode> code;
    std::optional<std::string> rawCode;
    std::optional<std::string> detail;

    friend bool operator==(const ScriptFailure&, const ScriptFailure&) = default;
};

}  // namespace vexmoor
