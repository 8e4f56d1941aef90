#include "PaletteCore/Persistence/StorageErrorText.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <cerrno>
#include <string_view>

namespace vexmoor::StorageErrorText {
namespace {

// A staged copy (AtomicFile's ".tmp" or ".bak") gives the name it stands
// for; any other name stays.
std::string stagedFor(const std::string& name) {
    for (const std::string_view suffix : {"tmp", "bak"})
        if (auto staged = fileio::hiddenSiblingOf(name, suffix)) return std::move(*staged);
    return name;
}

std::string cannotSave(const std::string& document, int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT: return L("Vexmoor could not save %@: the disk is full.", document);
        case EACCES:
        case EPERM:
        case EROFS: return L("Vexmoor could not save %@: the system does not allow writing there.", document);
        default: return L("Vexmoor could not save %@ (error %ld).", document, errorNumber);
    }
}

}  // namespace

std::string document(const std::filesystem::path& file) {
    const std::string name = stagedFor(file.filename().string());
    if (name == "settings.json") return L("the settings");
    if (name == "library.json") return L("the favorites, hidden items and aliases");
    if (name == "macros.json") return L("the macros");
    if (name == "chains.json") return L("the plug-in chains");
    if (name == "usage-events.jsonl" || name == "usage.json") return L("what the palette learned");
    if (name == "defaults.json") return L("the app's preferences");
    if (file.parent_path().filename() == "autostart") return L("the entry that opens Vexmoor at login");
    return L("the file “%@”", name);
}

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
                if (c.operation == "read" || c.operation == "fstat")
                    return L("Vexmoor could not read %@.", document(c.path));
                return cannotSave(document(c.path), c.errorNumber);
            },
            [](const PersistenceError::InvalidName& c) {
                return L("Vexmoor cannot use “%@” in a file name.", c.value);
            },
        },
        error.value());
}

std::string describe(const std::filesystem::filesystem_error& error) {
    if (dynamic_cast<const fileio::ReadError*>(&error)) return L("Vexmoor could not read %@.", document(error.path1()));
    // "/a/b/" names b as well.
    const std::filesystem::path folder = error.path1().lexically_normal();
    std::string name = folder.filename().string();
    if (name.empty()) name = folder.parent_path().filename().string();
    switch (error.code().value()) {
        case ENOSPC:
        case EDQUOT: return L("Vexmoor could not create the folder “%@”: the disk is full.", name);
        case EACCES:
        case EPERM:
        case EROFS:
            return L("Vexmoor could not create the folder “%@”: the system does not allow writing there.", name);
        default: return L("Vexmoor could not create the folder “%@” (error %ld).", name, error.code().value());
    }
}

std::optional<std::string> describe(const std::exception& error) {
    if (const auto* storage = dynamic_cast<const PersistenceError*>(&error)) return describe(*storage);
    if (const auto* folder = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) return describe(*folder);
    return std::nullopt;
}

}  // namespace vexmoor::StorageErrorText
