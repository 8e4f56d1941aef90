/*
 * Turns storage failures into localized sentences for the user. document maps a path to what the
 * file holds, first stripping AtomicFile's staged name so that a ".tmp" or ".bak" copy reads as
 * its document. reason and its reading and writing variants map an errno to a cause. The describe
 * overloads choose a sentence by error kind, and isRefusedWrite separates failed writes from
 * failed reads by the same operation test.
 */
#include "PaletteCore/Persistence/StorageErrorText.hpp"

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <cerrno>
#include <string_view>
#include <vector>

namespace vexmoor::StorageErrorText {
namespace {

// A staged copy (AtomicFile's ".tmp" or ".bak") gives the name it stands
// for; any other name stays.
std::string stagedFor(const std::string& name) {
    for (const std::string_view suffix : {"tmp", "bak"})
        if (auto staged = fileio::hiddenSiblingOf(name, suffix)) return std::move(*staged);
    return name;
}

// The dash-separated parts of a data-folder name such as
// "catalog-cache-cubase-14.json" after its `prefix`, when it has `count`.
std::optional<std::vector<std::string>> nameParts(std::string_view name, std::string_view prefix, std::size_t count) {
    if (!name.starts_with(prefix) || !name.ends_with(".json")) return std::nullopt;
    name.remove_prefix(prefix.size());
    name.remove_suffix(std::string_view(".json").size());
    std::vector<std::string> parts;
    // Splits at every dash: for "catalog-cache-cubase-14.json" with prefix "catalog-cache-", the
    // remaining "cubase-14" gives ["cubase", "14"].
    for (std::size_t dash; (dash = name.find('-')) != std::string_view::npos; name.remove_prefix(dash + 1))
        parts.emplace_back(name.substr(0, dash));
    parts.emplace_back(name);
    for (const auto& part : parts)
        if (part.empty()) return std::nullopt;
    if (parts.size() != count) return std::nullopt;
    return parts;
}

// "cubase" as the product calls itself.
std::string productName(std::string lowered) {
    // front() needs a non-empty string; nameParts never yields an empty part, so every caller here
    // passes one. Only an ASCII lower-case first letter is raised, so "cubase" becomes "Cubase".
    char& first = lowered.front();
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    return lowered;
}

// Why a write was refused: one permission problem whatever the call.
std::string writingReason(int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM:
        case EROFS:
            // Read-only disks and denied permissions share one sentence here, whereas reason tells
            // EROFS apart.
            return L("the system does not allow writing there");
        default:
            return reason(errorNumber);
    }
}

// Why a file could not be read: the refusals of the bounded reader by what
// they mean there, any other errno as for every call.
std::string readingReason(int errorNumber) {
    switch (errorNumber) {
        // EISDIR and EINVAL share one sentence here, and EFBIG gets its own instead of reason's
        // unexpected error.
        case EFBIG:
            return L("its file is far larger than it could ever be");
        case EISDIR:
        case EINVAL:
            return L("something other than a plain file stands in its place");
        default:
            return reason(errorNumber);
    }
}

}  // namespace

std::string document(const std::filesystem::path& file) {
    const std::string name = stagedFor(file.filename().string());
    // Fixed names are checked first, then the dash-patterned names, and the parent folder only
    // last, so a name matched here keeps its description in any folder.
    if (name == "settings.json") return L("the settings");
    if (name == "library.json") return L("the favorites, hidden items and aliases");
    if (name == "macros.json") return L("the macros");
    if (name == "chains.json") return L("the plug-in chains");
    if (name == "usage-events.jsonl" || name == "usage.json") return L("what the palette learned");
    if (name == "defaults.json") return L("the app's preferences");
    if (name == "engine-state.json") return L("the record of the installed script");
    // The script names of both variants are matched, whichever build is running.
    if (name == scriptFileName(AppVariant::release) || name == scriptFileName(AppVariant::development))
        return L("the MIDI Remote script");
    // Example: "registry-cubase.json" gives "the list of Cubase commands"; "menumap-" needs three
    // parts, of which the text shows only the first two.
    if (auto parts = nameParts(name, "registry-", 1)) return L("the list of %@ commands", productName((*parts)[0]));
    if (auto parts = nameParts(name, "catalog-cache-", 2))
        return L("the catalog cache of %@ %@", productName((*parts)[0]), (*parts)[1]);
    if (auto parts = nameParts(name, "menumap-", 3))
        return L("the menu map of %@ %@", productName((*parts)[0]), (*parts)[1]);
    const std::string folder = file.parent_path().filename().string();
    if (folder == "manifests") return L("the record of a generated script");
    if (folder == "autostart") return L("the entry that opens Vexmoor at login");
    // Any other file is named by its file name, with any staged form already stripped.
    return L("the file “%@”", name);
}

std::string reason(int errorNumber) {
    switch (errorNumber) {
        // ENOSPC and EDQUOT give the same sentence.
        case ENOSPC:
        case EDQUOT:
            return L("the disk is full");
        case EACCES:
        case EPERM:
            return L("the system does not allow it");
        case EROFS:
            return L("the disk is read-only");
        case EIO:
            return L("the disk reported an error");
        case ENOENT:
            return L("a folder on the way does not exist");
        case ENOTDIR:
        case EEXIST:
            return L("a file stands where a folder belongs");
        case EISDIR:
            return L("a folder stands where the file belongs");
        case ENAMETOOLONG:
            return L("a name on the way is too long");
        case EMFILE:
        case ENFILE:
            return L("too many files are open");
        case ENOMEM:
            return L("the system is out of memory");
        default:
            return L("the system reported an unexpected error");
    }
}

std::string unreadDocument(const std::filesystem::path& file, int errorNumber) {
    return L("Vexmoor could not read %@: %@. The file stays as it is, and changes to it are not saved.", document(file),
             readingReason(errorNumber));
}

namespace {

bool isReading(const PersistenceError::IO& failure) {
    // A failed "read" or "fstat" is a reading failure; any other operation counts as a write, both
    // in describe and in isRefusedWrite.
    return failure.operation == "read" || failure.operation == "fstat";
}

}  // namespace

std::string describe(const PersistenceError& error) {
    return std::visit(
        Overloaded{
            [](const PersistenceError::ReadOnly& c) {
                return L("Vexmoor cannot change %@: its file comes from a newer version of Vexmoor or cannot be read.",
                         document(c.path));
            },
            [](const PersistenceError::NewerSchema&) {
                return L("The file comes from a newer version of Vexmoor. Update Vexmoor to use it.");
            },
            [](const PersistenceError::IO& c) {
                // A read failure names only the document; a write failure adds the cause from
                // writingReason.
                if (isReading(c)) return L("Vexmoor could not read %@.", document(c.path));
                return L("Vexmoor could not save %@: %@.", document(c.path), writingReason(c.errorNumber));
            },
            [](const PersistenceError::InvalidName& c) {
                return L("Vexmoor cannot use “%@” in a file name.", c.value);
            },
        },
        error.value());
}

std::string describe(const std::filesystem::filesystem_error& error) {
    // fileio::ReadError is checked first; every other filesystem_error is described as a folder
    // that could not be created.
    if (dynamic_cast<const fileio::ReadError*>(&error)) return L("Vexmoor could not read %@.", document(error.path1()));
    // "/a/b/" names b as well.
    const std::filesystem::path folder = error.path1().lexically_normal();
    std::string name = folder.filename().string();
    // Example: lexically_normal keeps a trailing slash, so "/a/b/" has an empty filename and the
    // name comes from its parent, "b".
    if (name.empty()) name = folder.parent_path().filename().string();
    return L("Vexmoor could not create the folder “%@”: %@.", name, writingReason(error.code().value()));
}

bool isRefusedWrite(const std::exception& error) {
    if (const auto* storage = dynamic_cast<const PersistenceError*>(&error)) {
        // ReadOnly always counts as a refused write; an IO error counts only when its operation is
        // not a read.
        if (storage->as<PersistenceError::ReadOnly>()) return true;
        const auto* io = storage->as<PersistenceError::IO>();
        return io && !isReading(*io);
    }
    // A folder on the way that could not be made.
    return dynamic_cast<const std::filesystem::filesystem_error*>(&error) &&
           !dynamic_cast<const fileio::ReadError*>(&error);
}

std::optional<std::string> describe(const std::exception& error) {
    if (const auto* storage = dynamic_cast<const PersistenceError*>(&error)) return describe(*storage);
    if (const auto* folder = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) return describe(*folder);
    // Any other exception has no storage sentence, and the caller gets nothing.
    return std::nullopt;
}

}  // namespace vexmoor::StorageErrorText
