#pragma once

#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Catalog/KeyCommandsDocument.hpp"
#include "PaletteCore/Catalog/RegistryChanges.hpp"
#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// The stable numeric id of every key command and Cubase macro ever seen for
// one product. The generated script binds commands by these ids, so an id
// is never taken back or given to another command: a command that vanishes
// keeps its id as missing and gets it again when it returns.
//
// Invariants: ids and keys are unique, every id lies in 0 ..< nextId,
// entries are in ascending id order and indexByKey maps each key to its
// entry's position. Not thread safe; the catalog pipeline holds the
// registry lock while it loads, reconciles and writes one.
class CommandRegistry {
public:
    static constexpr std::int64_t currentSchema = 1;
    // Ids run from 0 to 8191: the script's banks hold no more.
    static constexpr std::int64_t idLimit = 8192;
    // The largest registry file read: `idLimit` entries whose keys hold
    // Cubase's names, each at most 4 KiB, stay below it. A larger file
    // or anything but a regular file is unreadable and never read whole.
    static constexpr std::size_t maxFileBytes = std::size_t{128} << 20;

    enum class Status { active, missing };

    struct Entry {
        std::int64_t id = 0;
        CommandKey key;
        Status status = Status::active;
        Date firstSeen{};  // when the key got its id
        Date lastSeen{};   // the last reconciliation that had the key
        // The steps of a Cubase macro; absent for other commands (an empty
        // list is not absent).
        std::optional<std::vector<CommandKey>> macroSteps;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The empty registry: nextId 0, no entries.
    explicit CommandRegistry(CubaseProduct product);

    std::int64_t schema() const { return schema_; }
    CubaseProduct product() const { return product_; }
    std::int64_t nextId() const { return nextId_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::unordered_map<CommandKey, std::size_t>& indexByKey() const { return indexByKey_; }

    // The id of an active entry; none for missing or unknown keys.
    std::optional<std::int64_t> activeId(const CommandKey& key) const;
    // The id whatever the status.
    std::optional<std::int64_t> id(const CommandKey& key) const;
    const Entry* entry(const CommandKey& key) const;

    CommandIdMap activeCommands() const;
    std::string fingerprint() const { return CatalogFingerprint::make(activeCommands()); }

    // The registry file: compact, sorted keys, "/" escaped, no final line
    // feed, dates in the catalog date style.
    std::string encoded() const;
    // Fails with DecodingError on the first problem, in this order: the
    // entries, "nextId" (also outside 0...idLimit), duplicate ids or keys ("Duplicate ids or
    // commands"), an id outside 0 ..< nextId ("nextId N is not above every
    // id"), "schema", "product". Nothing is repaired.
    static CommandRegistry decode(std::string_view data);

    // Brings the registry in step with a freshly read "Key Commands.xml":
    // new keys get the next ids in list order, absent ones become missing,
    // returning ones active again under their old ids, active macros take
    // their current steps. Dates are `now` floored to the second. Fails with
    // CatalogError catalogTooLarge, changing nothing, when the new keys would
    // need ids past `idLimit`.
    RegistryChanges reconcile(const KeyCommandsDocument& document, Date now);
    RegistryChanges reconcile(const std::vector<CommandKey>& commands, const std::vector<CubaseMacro>& macros,
                              Date now);

    // Rebuilds a lost registry from the ids already bound in Cubase: the
    // installed script's id map (dated `now`), then the product's manifests
    // from oldest to newest, a later binding replacing an earlier one. Keys
    // of the last source are active, the rest missing. Ids outside
    // 0 ..< idLimit and manifests of the other product are ignored.
    static CommandRegistry recover(CubaseProduct product, const std::vector<CommandManifest>& manifests,
                                   const std::optional<CommandIdMap>& installedScript, Date now);

    friend bool operator==(const CommandRegistry&, const CommandRegistry&) = default;

private:
    // Sorts the entries by id and indexes them; the first of a repeated key
    // wins the index.
    CommandRegistry(std::int64_t schema, CubaseProduct product, std::int64_t nextId, std::vector<Entry> entries);

    std::int64_t schema_ = currentSchema;
    CubaseProduct product_ = CubaseProduct::cubase;
    std::int64_t nextId_ = 0;
    std::vector<Entry> entries_;
    std::unordered_map<CommandKey, std::size_t> indexByKey_;
};

template <>
struct EnumTraits<CommandRegistry::Status> {
    static constexpr std::string_view typeName = "Status";
    static constexpr EnumCase<CommandRegistry::Status> cases[] = {
        {CommandRegistry::Status::active, "active"},
        {CommandRegistry::Status::missing, "missing"},
    };
};

// {"category", "firstSeen", "id", "lastSeen", "name", "status", "steps"?}
template <>
struct JSONCodec<CommandRegistry::Entry> {
    static Json encode(const CommandRegistry::Entry& entry);
    static CommandRegistry::Entry decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CommandRegistry::Entry, e, e.id, e.key, e.status, e.firstSeen, e.lastSeen, e.macroSteps);
VEXMOOR_HASH_FIELDS(vexmoor::CommandRegistry, r, r.schema(), r.product(), r.nextId(), r.entries(), r.indexByKey());
