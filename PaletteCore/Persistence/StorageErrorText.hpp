#pragma once

#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// What a user reads about a failure of storage: one sentence through `L`
// that names the document in words ("the settings", "the macros") rather
// than by its path, and says why in words ("the disk is full"), never by
// its errno. The storage part of the app's error texts.
namespace StorageErrorText {

// The words for the document kept in `file`: a file of the data folder, the
// app's preferences, its login entry or its script by what it holds, any
// other file by its name. A staged copy (".settings.json.<UUID>.tmp")
// names the file it stands for.
std::string document(const std::filesystem::path& file);

// Why a system call failed, as words that follow a colon ("the disk is
// full"); an errno without words of its own reads as an unexpected error.
std::string reason(int errorNumber);

// A document that was refused or failed when read (fileio::openBounded's
// errno): its words, why, and that its file stays as it is.
std::string unreadDocument(const std::filesystem::path& file, int errorNumber);

std::string describe(const PersistenceError& error);
// A file that could not be read, or the folder that could not be made on
// the way to a file.
std::string describe(const std::filesystem::filesystem_error& error);
// The text of a storage failure; none for any other error.
std::optional<std::string> describe(const std::exception& error);

// Whether `error` is a document that the disk, a folder on the way or its
// file's version would not take, which a later write may show has passed:
// not a read, not content that is not a document, not any other error.
bool isRefusedWrite(const std::exception& error);

}  // namespace StorageErrorText

}  // namespace vexmoor
