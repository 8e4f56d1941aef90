#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor {

// Who this program is signed as. Linux has no code signing: there the
// program's path stands for the identity a signature would give.
struct CodeSigningInfo {
    std::optional<std::string> designatedRequirement;
    std::optional<std::string> identifier;
    std::optional<std::string> teamIdentifier;
    std::int32_t status = 0;  // the first failing status; 0 when all was read
    // Set where programs are not signed at all: this program's path, empty
    // when it cannot be read.
    std::optional<std::string> executable;

    // Never fails; a failure shows in `status`.
    static CodeSigningInfo current();

    friend bool operator==(const CodeSigningInfo&, const CodeSigningInfo&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CodeSigningInfo, c, c.designatedRequirement, c.identifier, c.teamIdentifier, c.status, c.executable);
