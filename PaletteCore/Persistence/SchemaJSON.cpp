/*
 * Implements the non-template half of the document frame: probing "schema" in a parsed object,
 * encoding text, writing atomically, classifying a file and moving a corrupt one aside. probeFile
 * feeds the header's load template, which decodes only files probed as objects and calls moveAside
 * for the others.
 */
#include "PaletteCore/Persistence/SchemaJSON.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

std::optional<std::int64_t> probeSchema(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    try {
        // An absent "schema" reads as currentSchema, so such a file counts as current; a value
        // that is not an integer throws DecodingError, which becomes nothing and makes the file
        // corrupt.
        return JSONObjectReader(json).value<std::int64_t>("schema", SchemaJSON::currentSchema);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Renames without ever replacing what is at `to`: EEXIST when taken.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only the flag being unsupported falls through; any other failure returns its errno,
    // including EEXIST, which moveAside uses to try the next name.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: link also refuses an existing
    // name, and the corrupt file is never without a name in between.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::string SchemaJSON::encodedJSON(const Json& json, bool pretty) {
    std::string text = writeJSONText(json, writeOptions(pretty));
    if (pretty) text += '\n';
    return text;
}

void SchemaJSON::writeText(const std::string& text, const fs::path& url) { AtomicFile::write(text, url, 0600); }

std::optional<std::int64_t> SchemaJSON::schema(std::string_view data) {
    try {
        return probeSchema(parseJSONText(data));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

SchemaJSON::Probe SchemaJSON::probeFile(const fs::path& url) {
    auto contents = fileio::readBoundedFile(url, maxFileBytes);
    // ENOENT alone means missing; any other error, the bounded reader's refusal of an oversized
    // file included, is unreadable with its errno.
    if (contents.errorNumber == ENOENT) return {.kind = Probe::missing};
    if (contents.errorNumber != 0) return {.kind = Probe::unreadable, .errorNumber = contents.errorNumber};
    // The file was read: it stays corrupt unless it parses and the probe finds an object with an
    // integer or absent schema.
    Probe probe{.kind = Probe::corrupt};
    try {
        probe.json = parseJSONText(contents.data);
    } catch (const DecodingError&) {
        return probe;
    }
    if (auto schema = probeSchema(probe.json)) {
        probe.kind = Probe::probed;
        probe.schema = *schema;
    }
    return probe;
}

std::optional<fs::path> SchemaJSON::moveAside(const fs::path& url) {
    const std::string base = url.string() + ".corrupt";
    // Example: with "settings.json.corrupt" taken, n = 2 tries "settings.json.corrupt.2"; the loop
    // ends at the first free name or at the first error other than EEXIST.
    for (std::uint64_t n = 1;; ++n) {
        fs::path candidate = n == 1 ? base : base + "." + std::to_string(n);
        const int error = renameNoReplace(url, candidate);
        if (error == 0) return candidate;
        if (error != EEXIST) return std::nullopt;
    }
}

}  // namespace vexmoor
