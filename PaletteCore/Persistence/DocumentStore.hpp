#pragma once

#include "PaletteCore/Persistence/DocumentLoadOutcome.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/SchemaDocument.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

namespace vexmoor {

// Holds one versioned document in memory and saves it. Opening fails only
// when the machine does (memory, ICU) and never writes: a missing file gives `T::empty()` (written at the first
// save), a corrupt one is moved aside first, and a newer or unreadable file
// makes the store read-only for its whole life, so that file is never
// replaced. Not thread safe: one owner.
template <SchemaDocument T>
class DocumentStore {
public:
    // Replaces a whole file with the given bytes and mode, or throws.
    using Writer =
        std::function<void(std::string_view data, const std::filesystem::path& url, std::uint16_t permissions)>;

    // Without a writer, saves go through AtomicFile.
    explicit DocumentStore(std::filesystem::path url, Writer writer = {})
        : DocumentStore(url, SchemaJSON::load<T>(url, true), std::move(writer)) {}

    const std::filesystem::path& url() const noexcept { return url_; }
    T& document() noexcept { return document_; }
    const T& document() const noexcept { return document_; }
    const DocumentLoadOutcome& outcome() const noexcept { return outcome_; }
    bool isReadOnly() const noexcept { return outcome_.isReadOnly(); }

    // Writes the document pretty-printed, atomically, mode 0600; the outcome
    // becomes `loaded`. A read-only store throws PersistenceError readOnly and
    // writes nothing; other errors leave the outcome as it was.
    void save() {
        if (isReadOnly()) throw PersistenceError::readOnly(url_.string());
        if (writer_)
            writer_(SchemaJSON::encoded(document_, true), url_, 0600);
        else
            SchemaJSON::write(document_, url_, true);
        outcome_ = DocumentLoadOutcome::loaded();
    }

    // Changes the document in place, then saves. When `body` throws nothing
    // is saved; when the save fails the change stays in memory.
    template <class Body>
    void update(Body&& body) {
        std::forward<Body>(body)(document_);
        save();
    }

private:
    DocumentStore(std::filesystem::path& url, SchemaLoadResult<T> loaded, Writer writer)
        : url_(std::move(url)),
          document_(documentOf(loaded)),
          outcome_(outcomeOf(loaded)),
          writer_(std::move(writer)) {}

    static T documentOf(SchemaLoadResult<T>& loaded) {
        using R = SchemaLoadResult<T>;
        if (auto* l = std::get_if<typename R::Loaded>(&loaded.value)) return std::move(l->document);
        if (auto* n = std::get_if<typename R::NewerSchema>(&loaded.value); n && n->document)
            return std::move(*n->document);
        return T::empty();
    }

    static DocumentLoadOutcome outcomeOf(const SchemaLoadResult<T>& loaded) {
        using R = SchemaLoadResult<T>;
        return std::visit(
            Overloaded{
                [](const typename R::Loaded&) { return DocumentLoadOutcome::loaded(); },
                [](const typename R::NewerSchema& c) { return DocumentLoadOutcome::newerSchema(c.schema); },
                [](const typename R::Corrupt& c) { return DocumentLoadOutcome::recoveredFromCorrupt(c.movedTo); },
                [](const typename R::Unreadable& c) { return DocumentLoadOutcome::unreadable(c.errorNumber); },
                [](const typename R::Missing&) { return DocumentLoadOutcome::created(); },
            },
            loaded.value);
    }

    std::filesystem::path url_;
    T document_;
    DocumentLoadOutcome outcome_;
    Writer writer_;
};

}  // namespace vexmoor
