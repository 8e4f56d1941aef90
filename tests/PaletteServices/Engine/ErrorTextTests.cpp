/*
 * Checks the sentences the error text layer makes from any caught exception, in the built-in
 * English and in the shipped Spanish translation. A table of throwers covers each kind of error
 * that can reach the user, from storage, catalog, script generation, decoding, login item, MIDI,
 * hot key, control socket and diagnostic errors down to unknown exceptions and throws of
 * non-exception values; each is thrown, caught as an exception pointer and described. Further
 * tests keep paths, staged file names, errno words, parser messages and case-style names out of
 * every sentence, and check the control socket's own texts, how an imported profile is named, and
 * the code and message the command-line tool receives.
 */
#include "PaletteServices/Engine/ErrorText.hpp"

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "PaletteServices/IPC/CLIClientError.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/LoginItem.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// A data folder prefix shared by the storage rows; the sentences must name what was being saved,
// not show this path.
const std::string dataFolder = "/home/ana/.local/share/Vexmoor/";

// Switches the process to the shipped Spanish for its lifetime.
class SpanishTexts {
public:
    SpanishTexts() {
        // A failed read is reported, and the null bundle it leaves selects the built-in English,
        // so every Spanish row then fails visibly.
        auto spanish = TranslationFile::read(test::sourcePath("resources/translations"), "es");
        EXPECT_TRUE(spanish.bundle) << spanish.error;
        Localization::setBundle(spanish.bundle);
    }
    // The destructor puts back whatever bundle was active before, so a failing test cannot leave
    // the process in Spanish.
    ~SpanishTexts() { Localization::setBundle(saved_); }

private:
    // Member initialisation runs before the constructor body swaps the bundle, so this captures
    // the bundle that was active before.
    Localization::Bundle saved_ = Localization::bundle();
};

class EnglishTexts {
public:
    // A null bundle selects the built-in English texts.
    EnglishTexts() { Localization::setBundle(nullptr); }
    ~EnglishTexts() { Localization::setBundle(saved_); }

private:
    // Captured before the constructor body clears the bundle, as in the Spanish guard.
    Localization::Bundle saved_ = Localization::bundle();
};

// One error kind: a thrower, and the exact sentence expected from it in each language.
struct ErrorCase {
    const char* name;
    // Throws the error under test; the English and Spanish texts are what describing it must
    // return.
    std::function<void()> raise;
    std::string english;
    std::string spanish;
};

// One row per kind of error that reaches a toast, a banner, the setup
// window or the tool's output.
const ErrorCase errorCases[] = {
    {"a registry staged on a full disk",
     [] {
         // The staged copy's name carries a random part and a .tmp suffix, yet the sentence must
         // still say which document was being saved and read ENOSPC as a full disk.
         throw PersistenceError::io(
             "write", dataFolder + ".registry-cubase.json.C7BF2A10-5E4D-4B8A-9C3F-1D2E3F4A5B6C.tmp", ENOSPC);
     },
     "Vexmoor could not save the list of Cubase commands: the disk is full.",
     "Vexmoor no pudo guardar la lista de comandos de Cubase: el disco está lleno."},
    {"a catalog cache on a disk that fails",
     [] { throw PersistenceError::io("fsync", dataFolder + "catalog-cache-nuendo-13.json", EIO); },
     "Vexmoor could not save the catalog cache of Nuendo 13: the disk reported an error.",
     "Vexmoor no pudo guardar la caché del catálogo de Nuendo 13: el disco informó de un error."},
    {"the script in a folder Vexmoor may not write",
     [] {
         // EACCES on the script's staged copy reads as the system not allowing writes there, with
         // the deep folder path left out.
         throw PersistenceError::io(
             "open", "/home/ana/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Tesk/Vexmoor/"
                     ".Tesk_Vexmoor.js.C7BF2A10-5E4D-4B8A-9C3F-1D2E3F4A5B6C.tmp", EACCES);
     },
     "Vexmoor could not save the MIDI Remote script: the system does not allow writing there.",
     "Vexmoor no pudo guardar el script de MIDI Remote: el sistema no permite escribir ahí."},
    {"a document of a newer version", [] { throw PersistenceError::readOnly(dataFolder + "macros.json"); },
     "Vexmoor cannot change the macros: its file comes from a newer version of Vexmoor or cannot be read.",
     "Vexmoor no puede cambiar las macros: su archivo procede de una versión más reciente de Vexmoor o no se puede "
     "leer."},
    {"a profile of a newer schema", [] { throw PersistenceError::newerSchema(3, 1); },
     "The file comes from a newer version of Vexmoor. Update Vexmoor to use it.",
     "El archivo procede de una versión más reciente de Vexmoor. Actualiza Vexmoor para usarlo."},
    {"a folder that cannot be made",
     [] {
         // A standard filesystem error with EROFS names only the folder's last component, although
         // the path ends with a slash.
         throw fs::filesystem_error("cannot create folder", fs::path(dataFolder),
                                    std::error_code(EROFS, std::generic_category()));
     },
     "Vexmoor could not create the folder “Vexmoor”: the system does not allow writing there.",
     "Vexmoor no pudo crear la carpeta “Vexmoor”: el sistema no permite escribir ahí."},
    {"a file that cannot be read", [] { fileio::throwReadError(dataFolder + "chains.json", EIO); },
     "Vexmoor could not read the plug-in chains.", "Vexmoor no pudo leer las cadenas de plug-ins."},
    {"Key Commands.xml damaged at a line",
     [] { throw CatalogError::malformedXML("Key Commands.xml", 37, "not well-formed (invalid token)"); },
     "Cubase's file “Key Commands.xml” is damaged at line 37.",
     "El archivo “Key Commands.xml” de Cubase está dañado en la línea 37."},
    {"a damaged file without a line", [] { throw CatalogError::malformedXML("Key Commands.xml", 0, "unknown error"); },
     "Cubase's file “Key Commands.xml” is damaged.", "El archivo “Key Commands.xml” de Cubase está dañado."},
    {"a file of another kind", [] { throw CatalogError::unexpectedRoot("Key Commands.xml", "html", "KeyCommands"); },
     "Cubase's file “Key Commands.xml” does not hold what Vexmoor expects in it.",
     "El archivo “Key Commands.xml” de Cubase no contiene lo que Vexmoor espera en él."},
    {"more commands than ids", [] { throw CatalogError::catalogTooLarge(8193, 8192); },
     "Cubase has more commands than Vexmoor can number (8193 needed, at most 8192).",
     "Cubase tiene más comandos de los que Vexmoor puede numerar (se necesitan 8193, como mucho 8192)."},
    {"an engine error", [] { throw EngineError::noCatalog(); },
     "There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml.",
     "Aún no hay catálogo de comandos. Abre y cierra Cubase una vez para crear Key Commands.xml."},
    {"a catalog too large for a script", [] { throw ScriptGenerator::Failure::catalogTooLarge(9000); },
     "Cubase has more commands than one script can hold.", "Cubase tiene más comandos de los que caben en un script."},
    {"an inconsistent catalog", [] { throw ScriptGenerator::Failure::duplicateCommandID(4); },
     "The command catalog is inconsistent, so no script can be made from it.",
     "El catálogo de comandos es incoherente, así que no se puede crear un script a partir de él."},
    {"a template of another version", [] { throw ScriptGenerator::Failure::templateMismatch("no marker"); },
     "The script template does not fit this version of Vexmoor: reinstall Vexmoor.",
     "La plantilla del script no corresponde a esta versión de Vexmoor: reinstala Vexmoor."},
    {"a file that is no profile",
     [] { throw DecodingError(DecodingError::Kind::dataCorrupted, "Not a profile"); },
     "The file is not a Vexmoor profile.", "El archivo no es un perfil de Vexmoor."},
    {"a profile with damaged settings",
     [] {
         // The third argument is the coding path; its first part decides which section the
         // sentence calls unreadable, so "settings" names the settings and "macros[2]" names the
         // macros without the index.
         throw DecodingError(DecodingError::Kind::typeMismatch,
                             "Expected to decode Dictionary but found number instead.", "settings");
     },
     "The profile is damaged: Vexmoor cannot read the settings in it.",
     "El perfil está dañado: Vexmoor no puede leer los ajustes en él."},
    {"a profile with a damaged macro",
     [] { throw DecodingError(DecodingError::Kind::keyNotFound, "No value for key name.", "macros[2]"); },
     "The profile is damaged: Vexmoor cannot read the macros in it.",
     "El perfil está dañado: Vexmoor no puede leer las macros en él."},
    {"a value with no form in a file", [] { throw EncodingError("nan"); },
     "Vexmoor could not write this: it holds a number that has no written form.",
     "Vexmoor no pudo escribir esto: contiene un número que no tiene forma escrita."},
    {"a login item from a path with a control character",
     [] { throw LoginItemError::unsafePath("/opt/Vex\nmoor/bin/Vexmoor"); },
     "Vexmoor cannot open at login: the path of its program holds a character a login entry cannot carry. Install "
     "Vexmoor in a folder with a plain name.",
     "Vexmoor no puede abrirse al iniciar sesión: la ruta de su programa contiene un carácter que una entrada de "
     "inicio no admite. Instala Vexmoor en una carpeta con un nombre sencillo."},
    {"MIDI ports refused", [] { throw MIDITransportError::posix("bind", EACCES); },
     "Vexmoor could not create its MIDI ports: the system does not allow it.",
     "Vexmoor no pudo crear sus puertos MIDI: el sistema no lo permite."},
    {"MIDI ports held by another process", [] { throw MIDITransportError::portsBusy(); },
     "Another process uses the Vexmoor MIDI ports.", "Otro proceso usa los puertos MIDI de Vexmoor."},
    {"a hot key another client holds", [] { throw HotKeyError(HotKeyError::combinationTakenStatus); },
     "Another app already uses this shortcut, so it does not work.",
     "Otra app ya usa este atajo, así que no funciona."},
    {"a hot key without a key", [] { throw HotKeyError(HotKeyError::invalidHotKeyStatus); },
     "This keyboard has no key for this shortcut, so it does not work.",
     "Este teclado no tiene tecla para este atajo, así que no funciona."},
    {"hot keys without a display", [] { throw HotKeyError(HotKeyError::noDisplayStatus); },
     "Shortcuts do not work without a connection to the display.",
     "Los atajos no funcionan sin conexión con la pantalla."},
    {"a socket of another user",
     [] { throw CLIClientError::socket(CLISocketError::foreignPeer(1001)); },
     "Could not reach Vexmoor: the program answering on its socket belongs to another user",
     "No se pudo contactar con Vexmoor: el programa que responde en su socket pertenece a otro usuario"},
    {"a connect the system refused",
     [] { throw CLIClientError::socket(CLISocketError::posix("connect", EACCES)); },
     "Could not reach Vexmoor: the system does not allow it",
     "No se pudo contactar con Vexmoor: el sistema no lo permite"},
    {"an app at its connection cap",
     [] { throw CLIClientError::refused(CLIError(CLIErrorCode::tooManyConnections, "tooManyConnections")); },
     "Vexmoor is serving too many connections: try again in a moment.",
     "Vexmoor está atendiendo demasiadas conexiones: vuelve a intentarlo en un momento."},
    {"a control error carrying its sentence",
     [] { throw CLIError(CLIErrorCode::usage, "--limit must be between 1 and 500."); },
     "--limit must be between 1 and 500.", "--limit must be between 1 and 500."},
    {"a control error of a code alone", [] { throw CLIError(PaletteErrorCode::cancelled); }, "Cancelled.",
     "Cancelado."},
    {"an error code", [] { throw PaletteError(PaletteErrorCode::noTrack); }, "Select a track first.",
     "Primero selecciona una pista."},
    {"a diagnostic error", [] { throw DiagnosticError::menuBarUnavailable(); },
     "Cubase's menu bar could not be read: Cubase may be busy.",
     "No se pudo leer la barra de menús de Cubase: puede que Cubase esté ocupado."},
    {"a system call of the app", [] { throw std::system_error(EMFILE, std::generic_category(), "pipe2"); },
     "Vexmoor could not do this: too many files are open.",
     "Vexmoor no pudo hacerlo: hay demasiados archivos abiertos."},
    {"an error of no known kind", [] { throw std::runtime_error("ICU normalizer unavailable"); },
     "Vexmoor ran into an unexpected problem. The details are in the system log.",
     "Vexmoor se encontró con un problema inesperado. Los detalles están en el registro del sistema."},
    {"no exception at all", [] { throw 42; },
     "Vexmoor ran into an unexpected problem. The details are in the system log.",
     "Vexmoor se encontró con un problema inesperado. Los detalles están en el registro del sistema."},
};

// Catching everything and passing the current exception lets even a thrown int reach the
// description, which must then give the generic sentence.
std::string described(const ErrorCase& c) {
    try {
        c.raise();
    } catch (...) {
        return ErrorText::describe(std::current_exception());
    }
    // Returned when the thrower throws nothing, so the comparison fails with a readable value.
    return "(nothing thrown)";
}

TEST(ErrorTextTest, EveryKindReadsAsASentenceInBothLanguages) {
    {
        const EnglishTexts english;
        for (const auto& c : errorCases) EXPECT_EQ(described(c), c.english) << c.name;
    }
    const SpanishTexts spanish;
    for (const auto& c : errorCases) EXPECT_EQ(described(c), c.spanish) << c.name;
}

// Whatever the kind: no path, staged copy, errno, parser text or case form.
TEST(ErrorTextTest, NoSentenceShowsWhatOnlyTheLogShould) {
    const EnglishTexts english;
    // Matches a lowercase word with an inner capital followed by "(", as in "malformedXML(", which
    // is how a case name printed like a call would look; ordinary words and file names have no
    // such pattern.
    const std::regex caseForm(R"([a-z]+[A-Z][A-Za-z]*\()");
    for (const auto& c : errorCases) {
        const std::string text = described(c);
        // Each fragment comes from the detail the errors carry: the home path prefix, the
        // staged-copy suffix, the errno word, a source marker, parser messages and a system call
        // name; none of them may appear in a sentence.
        for (const char* leak : {"/home", ".tmp", "errno", "(source:", "invalid token", "Expected to decode", "pipe2"})
            EXPECT_EQ(text.find(leak), std::string::npos) << c.name << ": " << text;
        EXPECT_FALSE(std::regex_search(text, caseForm)) << c.name << ": " << text;
    }
}

// The control socket's own failures, as the app answers them and as the
// tool words what it cannot send or search: what happened and what to do.
TEST(ErrorTextTest, TheControlSocketsFailuresSayWhatToDoInBothLanguages) {
    // The numbers in these sentences come from the arguments: 70000 and 65490 for the query, 65536
    // for a line, 2 for the message version.
    const struct {
        const char* name;
        std::function<std::string()> text;
        std::string english;
        std::string spanish;
    } cases[] = {
        {"a query the tool cannot send", [] { return CLIErrorText::queryTooLong(70000, 65490).message(); },
         "The query is too long: it has 70000 bytes and Vexmoor takes at most 65490 (a letter without an accent is "
         "one byte). Shorten it and try again.",
         "La consulta es demasiado larga: tiene 70000 bytes y Vexmoor admite como mucho 65490 (una letra sin tilde "
         "ocupa un byte). Acórtala y vuelve a intentarlo."},
        {"a request line the app does not read", [] { return CLIError::requestTooLong(65536).message(); },
         "The request is too long: Vexmoor reads at most 65536 bytes in one line. Send a shorter one.",
         "La solicitud es demasiado larga: Vexmoor lee como mucho 65536 bytes en una línea. Envía una más corta."},
        {"an answer too large for a line", [] { return CLIError::resultTooLarge(65536).message(); },
         "The answer is too large to send: Vexmoor sends at most 65536 bytes in one line. Ask for less and try again.",
         "La respuesta es demasiado grande para enviarla: Vexmoor envía como mucho 65536 bytes en una línea. Pide "
         "menos y vuelve a intentarlo."},
        {"a line that is no request", [] { return CLIError::malformedRequest().message(); },
         "The request is not valid: send one JSON object per line, with “v”, “id” and “cmd”.",
         "La solicitud no es válida: envía un objeto JSON por línea, con “v”, “id” y “cmd”."},
        {"an envelope of another version", [] { return CLIError::unsupportedVersion(2).message(); },
         "The request has message version 2, but Vexmoor reads only version 1: update the program that sent it.",
         "La solicitud tiene la versión de mensaje 2, pero Vexmoor solo lee la versión 1: actualiza el programa que "
         "la envió."},
        {"offline find without a catalog cache", [] { return CLIErrorText::noCatalogCache(); },
         "Vexmoor is not running and there is no catalog cache to search: open Vexmoor.",
         "Vexmoor no está abierto y no hay caché del catálogo en la que buscar: abre Vexmoor."},
        {"offline find with a damaged catalog cache", [] { return CLIErrorText::damagedCatalogCache(); },
         "Vexmoor is not running and its catalog cache is damaged, so there is nothing to search: open Vexmoor, "
         "which rebuilds it.",
         "Vexmoor no está abierto y su caché del catálogo está dañada, así que no hay nada en lo que buscar: abre "
         "Vexmoor, que la reconstruye."},
        {"offline find without a catalog cache beside an app without its socket",
         [] { return CLIErrorText::noCatalogCacheEither(); },
         "There is no catalog cache to search without the socket either.",
         "Tampoco hay caché del catálogo en la que buscar sin el socket."},
        {"offline find with a damaged catalog cache beside an app without its socket",
         [] { return CLIErrorText::damagedCatalogCacheEither(); },
         "Its catalog cache is damaged, so there is nothing to search without the socket either.",
         "Su caché del catálogo está dañada, así que tampoco hay nada en lo que buscar sin el socket."},
    };
    {
        // English first in its own scope, so its guard is gone before the Spanish one is made.
        const EnglishTexts english;
        for (const auto& c : cases) EXPECT_EQ(c.text(), c.english) << c.name;
    }
    const SpanishTexts spanish;
    for (const auto& c : cases) EXPECT_EQ(c.text(), c.spanish) << c.name;
}

TEST(ErrorTextTest, AnImportedProfileIsNamedWhenItsContentFails) {
    const EnglishTexts english;
    // Only the file name, in quotes, may appear in these sentences; the folder part of the path
    // never does.
    const fs::path file = "/home/ana/backups/plan.json";
    const auto imported = [&](auto error) { return ErrorText::profileImport(error, file); };
    // Content that is no profile names the file in the sentence, unlike the table's row of the
    // same kind, which names no file.
    EXPECT_EQ(imported(DecodingError(DecodingError::Kind::dataCorrupted, "Not a profile")),
              "“plan.json” is not a Vexmoor profile.");
    // A type mismatch under "chains" is read as a damaged profile whose plug-in chains cannot be
    // read.
    EXPECT_EQ(imported(DecodingError(DecodingError::Kind::typeMismatch, "Expected an array.", "chains")),
              "The profile “plan.json” is damaged: Vexmoor cannot read the plug-in chains in it.");
    // A missing key with an empty coding path is treated as a file that is no profile, not as a
    // damaged one.
    EXPECT_EQ(imported(DecodingError(DecodingError::Kind::keyNotFound, "No value for key schema.", "")),
              "“plan.json” is not a Vexmoor profile.");
    // The file's own failures already name it.
    EXPECT_EQ(imported(PersistenceError::io("read", file.string(), EACCES)),
              "Vexmoor could not read the file “plan.json”.");

    const SpanishTexts spanish;
    EXPECT_EQ(imported(DecodingError(DecodingError::Kind::dataCorrupted, "Not a profile")),
              "“plan.json” no es un perfil de Vexmoor.");
    // The coding path's section decides the wording, so "usageEvents[3]" names the palette's
    // learned data in Spanish.
    EXPECT_EQ(imported(DecodingError(DecodingError::Kind::typeMismatch, "Expected an array.", "usageEvents[3]")),
              "El perfil “plan.json” está dañado: Vexmoor no puede leer lo que aprendió la paleta en él.");
}

// The tool's code decides its exit status; the sentence is the user's.
TEST(ErrorTextTest, TheToolGetsACodeAndTheSentence) {
    const EnglishTexts english;
    // Each row pairs an exception with the code the tool receives and its sentence; storage,
    // catalog and unknown errors all share the code "internal".
    struct Row {
        const char* name;
        std::exception_ptr error;
        std::string code;
        std::string message;
    } rows[] = {
        {"error code", std::make_exception_ptr(PaletteError(PaletteErrorCode::noTrack)), "noTrack",
         "No track is selected in Cubase."},
        {"engine error", std::make_exception_ptr(EngineError::noCatalog()), "catalogMissing",
         "There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml."},
        {"diagnostic error", std::make_exception_ptr(DiagnosticError::menuBarUnavailable()), "menuBarUnavailable",
         "Cubase's menu bar could not be read: Cubase may be busy."},
        {"control error", std::make_exception_ptr(CLIError(CLIErrorCode::notFound, "No macro “x”.")), "notFound",
         "No macro “x”."},
        {"cancelled", std::make_exception_ptr(TaskCancelled()), "cancelled", "Cancelled."},
        {"storage", std::make_exception_ptr(PersistenceError::io("rename", dataFolder + "library.json", ENOSPC)),
         "internal", "Vexmoor could not save the favorites, hidden items and aliases: the disk is full."},
        {"catalog", std::make_exception_ptr(CatalogError::malformedXML("Key Commands.xml", 3, "no element found")),
         "internal", "Cubase's file “Key Commands.xml” is damaged at line 3."},
        {"no exception at all", std::make_exception_ptr(7), "internal",
         "Vexmoor ran into an unexpected problem. The details are in the system log."},
    };
    for (const auto& row : rows) {
        // The code is compared by its raw string value, the form the tool's exit status is chosen
        // from.
        const CLIError error = ErrorText::cliError(row.error);
        EXPECT_EQ(error.code().rawValue, row.code) << row.name;
        EXPECT_EQ(error.message(), row.message) << row.name;
    }
}

}  // namespace
}  // namespace vexmoor
