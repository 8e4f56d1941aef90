// The user's documents (settings, library, macros, chains, a profile) and
// the context snapshot, from any bytes. A document that reads writes out in
// full: reading what was written gives the same document and the same text,
// so a save never loses or changes what was loaded.

#include "FuzzSupport.hpp"

#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/Profile.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"

#include <optional>

using namespace vexmoor;

namespace {

template <class T>
void roundTrip(const Json& json, const char* property) {
    std::optional<T> value;
    try {
        value = fromJSON<T>(json);
    } catch (const DecodingError&) {
        return;
    }
    const std::string written = SchemaJSON::encoded(*value, true);
    const T read = fromJSON<T>(parseJSONText(written));
    fuzz::require(read == *value, property);
    fuzz::require(SchemaJSON::encoded(read, true) == written, property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    SchemaJSON::schema(text);

    try {
        const Profile profile = Profile::decode(text);
        const std::string written = profile.encoded();
        fuzz::require(Profile::decode(written) == profile, "a profile reads back as itself");
        fuzz::require(Profile::decode(written).encoded() == written, "a profile writes the same text again");
    } catch (const DecodingError&) {
    } catch (const PersistenceError&) {
        // a newer profile
    }

    Json json;
    try {
        json = parseJSONText(text);
    } catch (const DecodingError&) {
        return 0;
    }
    roundTrip<Settings>(json, "settings read back as themselves");
    roundTrip<Library>(json, "a library reads back as itself");
    roundTrip<MacrosDocument>(json, "macros read back as themselves");
    roundTrip<ChainsDocument>(json, "chains read back as themselves");
    roundTrip<ContextSnapshot>(json, "a context snapshot reads back as itself");
    return 0;
}
