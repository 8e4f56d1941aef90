#pragma once

#include "PaletteCore/Persistence/SchemaDocument.hpp"
#include "PaletteCore/Persistence/SchemaLoadResult.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The frame of the versioned JSON documents: the schema rule, the one
// document encoding, reading and classifying a file, and moving a corrupt
// file aside. Dates go through the ISO 8601 codec of `Date`.
class SchemaJSON {
public:
    // 1 or less (or no "schema") is current; 2 or more is newer.
    static constexpr std::int64_t currentSchema = 1;
    // The largest document file read: the settings, favorites, macros and
    // chains all travel in one profile, which is refused above 64 MiB, and
    // the engine's state is a few lines. A larger file (or a FIFO, a
    // device) in a document's place reads as unreadable, never whole.
    static constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

    // Keys sorted (the tree does that), "/" never escaped, pretty on request.
    static JSONWriteOptions writeOptions(bool pretty) { return {.pretty = pretty, .escapeSlashes = false}; }

    // The document's text; pretty text ends with one line feed, compact text
    // with none. Fails with the codec's EncodingError.
    template <class T>
    static std::string encoded(const T& value, bool pretty) {
        return encodedJSON(toJSON(value), pretty);
    }
    static std::string encodedJSON(const Json& json, bool pretty);

    // `encoded` written atomically with mode 0600.
    template <class T>
    static void write(const T& value, const std::filesystem::path& url, bool pretty) {
        writeText(encoded(value, pretty), url);
    }

    // Reads and classifies the file. A corrupt file is moved aside only when
    // `moveCorruptAside`; a newer one is never touched. Throws only what is
    // not the file's fault (memory, ICU), leaving the file where it is.
    template <SchemaDocument T>
    static SchemaLoadResult<T> load(const std::filesystem::path& url, bool moveCorruptAside) {
        using Result = SchemaLoadResult<T>;
        Probe probe = probeFile(url);
        if (probe.kind == Probe::missing) return {typename Result::Missing{}};
        if (probe.kind == Probe::unreadable) return {typename Result::Unreadable{probe.errorNumber}};
        std::optional<T> document;
        if (probe.kind == Probe::probed) {
            try {
                document = fromJSON<T>(probe.json);
            } catch (const DecodingError&) {
                // Whatever the decoder rejects, the file is unusable.
            }
            if (probe.schema > currentSchema) return {typename Result::NewerSchema{probe.schema, std::move(document)}};
            if (document) return {typename Result::Loaded{std::move(*document)}};
        }
        return {typename Result::Corrupt{moveCorruptAside ? moveAside(url) : std::nullopt}};
    }

    // The schema probe alone: the integer "schema" of a JSON object, 1 when
    // absent or null; nothing when the text is not such an object.
    static std::optional<std::int64_t> schema(std::string_view data);

    // Renames the file to "<path>.corrupt", or the first free of
    // "<path>.corrupt.2", ".3", ...; never replaces an existing file, even
    // one made concurrently. Nothing when the rename fails.
    static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& url);

private:
    struct Probe {
        enum Kind { missing, unreadable, corrupt, probed } kind = missing;
        std::int32_t errorNumber = 0;
        std::int64_t schema = currentSchema;
        Json json;
    };
    static Probe probeFile(const std::filesystem::path& url);
    static void writeText(const std::string& text, const std::filesystem::path& url);
};

}  // namespace vexmoor
