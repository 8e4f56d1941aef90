#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor {

// Who this program is signed as. Linux has no code signing: the program is
// always reported unsigned.
struct CodeSigningInfo {
    // The status the platform gives for code that is not signed.
    static constexpr std::int32_t unsignedStatus = -67062;

    std::optional<std::string> designatedRequirement;
    std::optional<std::string> identifier;
    std::optional<std::string> teamIdentifier;
    std::int32_t status = 0;  // the first failing status; 0 when all was read

    // Never fails; a failure shows in `status`. Logs the executable's path,
    // which stands in for the identity a signature would give.
    static CodeSigningInfo current();

    friend bool operator==(const CodeSigningInfo&, const CodeSigningInfo&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CodeSigningInfo, c, c.designatedRequirement, c.identifier, c.teamIdentifier, c.status);
