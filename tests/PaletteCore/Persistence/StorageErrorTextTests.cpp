#include "PaletteCore/Persistence/StorageErrorText.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

const std::string dataFolder = "/home/ana/.local/share/Vexmoor/";

// What the user reads for each failure, in English and in the shipped
// Spanish: the document in words, never a path, an errno name or a case.
struct StorageTextCase {
    const char* name;
    std::function<void()> raise;
    std::string english;
    std::string spanish;
};

const StorageTextCase storageTextCases[] = {
    {"settings staged on a full disk",
     [] { throw PersistenceError::io("write", dataFolder + ".settings.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", ENOSPC); },
     "Vexmoor could not save the settings: the disk is full.",
     "Vexmoor no pudo guardar los ajustes: el disco está lleno."},
    {"library in a read-only folder",
     [] { throw PersistenceError::io("rename", dataFolder + "library.json", EROFS); },
     "Vexmoor could not save the favorites, hidden items and aliases: the system does not allow writing there.",
     "Vexmoor no pudo guardar los favoritos, los elementos ocultos y los alias: el sistema no permite escribir ahí."},
    {"preferences refused",
     [] { throw PersistenceError::io("open", "/home/ana/.config/Vexmoor/.defaults.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", EACCES); },
     "Vexmoor could not save the app's preferences: the system does not allow writing there.",
     "Vexmoor no pudo guardar las preferencias de la app: el sistema no permite escribir ahí."},
    {"the login entry that cannot be removed",
     [] { throw PersistenceError::io("unlink", "/home/ana/.config/autostart/ad.tesk.Vexmoor.desktop", EPERM); },
     "Vexmoor could not save the entry that opens Vexmoor at login: the system does not allow writing there.",
     "Vexmoor no pudo guardar la entrada que abre Vexmoor al iniciar sesión: el sistema no permite escribir ahí."},
    {"macros of a newer version",
     [] { throw PersistenceError::readOnly(dataFolder + "macros.json"); },
     "Vexmoor cannot change the macros: its file comes from a newer version of Vexmoor or cannot be read.",
     "Vexmoor no puede cambiar las macros: su archivo procede de una versión más reciente de Vexmoor o no se puede leer."},
    {"usage log on a disk that fails",
     [] { throw PersistenceError::io("fsync", dataFolder + "usage-events.jsonl", EIO); },
     "Vexmoor could not save what the palette learned: the disk reported an error.",
     "Vexmoor no pudo guardar lo que aprendió la paleta: el disco informó de un error."},
    {"an errno without words of its own",
     [] { throw PersistenceError::io("rename", dataFolder + "menumap-cubase-14-en.json", EXDEV); },
     "Vexmoor could not save the menu map of Cubase 14: the system reported an unexpected error.",
     "Vexmoor no pudo guardar el mapa de menús de Cubase 14: el sistema informó de un error inesperado."},
    {"the record of the installed script",
     [] { throw PersistenceError::io("write", dataFolder + "engine-state.json", EDQUOT); },
     "Vexmoor could not save the record of the installed script: the disk is full.",
     "Vexmoor no pudo guardar el registro del script instalado: el disco está lleno."},
    {"a folder at the catalog cache's path",
     [] { throw PersistenceError::io("rename", dataFolder + "catalog-cache-cubase-14.json", EISDIR); },
     "Vexmoor could not save the catalog cache of Cubase 14: a folder stands where the file belongs.",
     "Vexmoor no pudo guardar la caché del catálogo de Cubase 14: hay una carpeta donde debería estar el archivo."},
    {"a profile of a newer schema",
     [] { throw PersistenceError::newerSchema(3, 1); },
     "The file comes from a newer version of Vexmoor. Update Vexmoor to use it.",
     "El archivo procede de una versión más reciente de Vexmoor. Actualiza Vexmoor para usarlo."},
    {"an exported profile names its file, a hidden name that is no staged copy stays",
     [] { throw PersistenceError::io("rename", "/home/ana/backups/.plan.tmp", ENOSPC); },
     "Vexmoor could not save the file “.plan.tmp”: the disk is full.",
     "Vexmoor no pudo guardar el archivo “.plan.tmp”: el disco está lleno."},
    {"chains that cannot be read",
     [] { fileio::throwReadError(dataFolder + "chains.json", EIO); },
     "Vexmoor could not read the plug-in chains.",
     "Vexmoor no pudo leer las cadenas de plug-ins."},
    {"a folder where a file stands",
     [] {
         throw fs::filesystem_error("not a folder", fs::path("/home/ana/.local/share/Vexmoor"),
                                    std::error_code(ENOTDIR, std::generic_category()));
     },
     "Vexmoor could not create the folder “Vexmoor”: a file stands where a folder belongs.",
     "Vexmoor no pudo crear la carpeta “Vexmoor”: hay un archivo donde debería haber una carpeta."},
    {"a folder that cannot be made",
     [] {
         throw fs::filesystem_error("cannot create folder", fs::path("/home/ana/backups/"),
                                    std::error_code(EACCES, std::generic_category()));
     },
     "Vexmoor could not create the folder “backups”: the system does not allow writing there.",
     "Vexmoor no pudo crear la carpeta “backups”: el sistema no permite escribir ahí."},
};

std::string storageText(const StorageTextCase& c) {
    try {
        c.raise();
    } catch (const std::exception& error) {
        return StorageErrorText::describe(error).value_or("(not a storage error)");
    }
    return "(nothing thrown)";
}

TEST(StorageErrorTextTest, FailuresReadAsSentencesInBothLanguages) {
    const Localization::Bundle saved = Localization::bundle();
    Localization::setBundle(nullptr);
    for (const auto& c : storageTextCases) EXPECT_EQ(storageText(c), c.english) << c.name;

    const auto spanish = TranslationFile::read(test::sourcePath("resources/translations"), "es");
    ASSERT_TRUE(spanish.bundle) << spanish.error;
    Localization::setBundle(spanish.bundle);
    for (const auto& c : storageTextCases) EXPECT_EQ(storageText(c), c.spanish) << c.name;
    Localization::setBundle(saved);
}

// A document refused unread at start: which one in words, why, and that
// its file is kept.
TEST(StorageErrorTextTest, ARefusedDocumentIsNamedWithWhyInBothLanguages) {
    const struct {
        std::string file;
        int errorNumber;
        std::string english;
        std::string spanish;
    } cases[] = {
        {dataFolder + "macros.json", EFBIG,
         "Vexmoor could not read the macros: its file is far larger than it could ever be. The file stays as it is, "
         "and changes to it are not saved.",
         "Vexmoor no pudo leer las macros: su archivo es mucho más grande de lo que podría llegar a ser. El archivo "
         "se queda como está y los cambios no se guardan."},
        {dataFolder + "usage-events.jsonl", EINVAL,
         "Vexmoor could not read what the palette learned: something other than a plain file stands in its place. "
         "The file stays as it is, and changes to it are not saved.",
         "Vexmoor no pudo leer lo que aprendió la paleta: en su lugar hay algo que no es un archivo normal. El "
         "archivo se queda como está y los cambios no se guardan."},
        {dataFolder + "settings.json", EACCES,
         "Vexmoor could not read the settings: the system does not allow it. The file stays as it is, and changes "
         "to it are not saved.",
         "Vexmoor no pudo leer los ajustes: el sistema no lo permite. El archivo se queda como está y los cambios no "
         "se guardan."},
    };
    const Localization::Bundle saved = Localization::bundle();
    Localization::setBundle(nullptr);
    for (const auto& c : cases) EXPECT_EQ(StorageErrorText::unreadDocument(c.file, c.errorNumber), c.english);
    const auto spanish = TranslationFile::read(test::sourcePath("resources/translations"), "es");
    ASSERT_TRUE(spanish.bundle) << spanish.error;
    Localization::setBundle(spanish.bundle);
    for (const auto& c : cases) EXPECT_EQ(StorageErrorText::unreadDocument(c.file, c.errorNumber), c.spanish);
    Localization::setBundle(saved);
}

TEST(StorageErrorTextTest, OtherErrorsAreNotStorageErrors) {
    EXPECT_EQ(StorageErrorText::describe(std::runtime_error("refused")), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
