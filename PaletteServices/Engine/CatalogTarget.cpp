/*
 * Works out which Cubase installation to build the catalog from by looking only at names: the data
 * folder's catalog caches first, then the product folders under <home>/Library/Preferences. Each
 * scan goes through the injected DirectoryListing and keeps one best candidate. makeTarget then
 * turns the winner's product and major version into a target with the derived preferences folder,
 * no version string and an unknown architecture.
 */
#include "PaletteServices/Engine/CatalogTarget.hpp"

#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <vector>

namespace vexmoor {
namespace fs = std::filesystem;

namespace {

// ASCII-only, so the result does not depend on the locale: bytes outside A–Z, including those of
// UTF-8 sequences, pass through unchanged, and "AbC" gives "abc".
std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

fs::path preferencesRoot(const fs::path& home) { return home / "Library" / "Preferences"; }

// The folder is "<home>/Library/Preferences/<product name> <major>", so for major 14 its name ends
// in " 14". Only a running instance can tell the full version and architecture, so they stay empty
// here.
CatalogTarget makeTarget(CubaseProduct product, std::int64_t major, const fs::path& home) {
    return {
        .product = product,
        .majorVersion = major,
        .version = std::nullopt,
        .preferencesDirectory = preferencesRoot(home) / (std::string(toString(product)) + " " + std::to_string(major)),
        .architecture = CubaseArchitecture::unknown,
    };
}

struct Candidate {
    CubaseProduct product;
    std::int64_t version;
    Date date;
};

// Picks the file modified last; a file without a date counts as the distant past. On equal dates
// the higher version wins, and a full tie keeps the first one listed. A listing that fails reads
// as an empty folder, so it yields no target.
std::optional<CatalogTarget> newestCache(const AppPaths& paths, const fs::path& home,
                                         const DirectoryListing& listing) {
    std::optional<Candidate> best;
    for (const auto& entry : listing.entries(paths.root).value_or(std::vector<DirectoryEntry>{})) {
        if (entry.isDirectory) continue;
        const auto parsed = CatalogTarget::parseCacheName(entry.name);
        if (!parsed) continue;
        const Candidate candidate{parsed->first, parsed->second, entry.modificationDate.value_or(distantPast())};
        if (!best || candidate.date > best->date || (candidate.date == best->date && candidate.version > best->version))
            best = candidate;
    }
    if (!best) return std::nullopt;
    return makeTarget(best->product, best->version, home);
}

// Only folders count, and each is matched against the products in declaration order. A name whose
// version does not parse is tried against the next product. Of two folders of one product with
// majors 13 and 14, 14 is chosen.
std::optional<CatalogTarget> bestPreferencesFolder(const fs::path& home, const DirectoryListing& listing) {
    std::optional<std::pair<CubaseProduct, std::int64_t>> best;
    for (const auto& entry : listing.entries(preferencesRoot(home)).value_or(std::vector<DirectoryEntry>{})) {
        if (!entry.isDirectory) continue;
        for (const auto& [product, name] : EnumTraits<CubaseProduct>::cases) {
            const std::string prefix = std::string(name) + " ";
            if (!entry.name.starts_with(prefix)) continue;
            const auto major = CatalogTarget::parseVersion(std::string_view(entry.name).substr(prefix.size()));
            if (!major) continue;
            // Cubase is declared first, so the smaller product wins.
            if (!best || product < best->first || (product == best->first && *major > best->second))
                best = std::pair{product, *major};
            break;
        }
    }
    if (!best) return std::nullopt;
    return makeTarget(best->first, best->second, home);
}

}  // namespace

std::optional<std::int64_t> CatalogTarget::parseVersion(std::string_view text) {
    // Digits only: a sign would let "Cubase +14" or a cache of "-14" stand
    // for Cubase 14.
    if (text.starts_with('-')) return std::nullopt;
    return parseDecimalInteger(text, PlusSign::rejected);
}

std::optional<std::pair<CubaseProduct, std::int64_t>> CatalogTarget::parseCacheName(std::string_view name) {
    constexpr std::string_view prefix = "catalog-cache-";
    constexpr std::string_view suffix = ".json";
    // The length check keeps the prefix and suffix from overlapping, so the middle's length
    // computed below cannot underflow.
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Splits on '-' and drops empty pieces, so "x--14" reads like "x-14". The last piece runs to
    // the end, after which start passes the size and ends the loop. A lower-cased product name
    // containing a dash can never match.
    while (start <= middle.size()) {
        const auto dash = std::min(middle.find('-', start), middle.size());
        if (dash > start) pieces.push_back(middle.substr(start, dash - start));
        start = dash + 1;
    }
    if (pieces.size() != 2) return std::nullopt;
    const auto version = parseVersion(pieces[1]);
    if (!version) return std::nullopt;
    for (const auto& [product, raw] : EnumTraits<CubaseProduct>::cases)
        if (pieces[0] == lowerCased(raw)) return std::pair{product, *version};
    return std::nullopt;
}

// A cache wins over every preferences folder, so the product last cached is kept even when other
// product folders exist.
std::optional<CatalogTarget> CatalogTarget::discover(const AppPaths& paths, const fs::path& home,
                                                     const DirectoryListing& listing) {
    if (auto fromCache = newestCache(paths, home, listing)) return fromCache;
    return bestPreferencesFolder(home, listing);
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CatalogTarget>::operator()(const vexmoor::CatalogTarget& target) const noexcept {
    return vexmoor::hashFields(target.product, target.majorVersion, target.version,
                               std::filesystem::hash_value(target.preferencesDirectory),
                               std::string(vexmoor::toString(target.architecture)));
}
