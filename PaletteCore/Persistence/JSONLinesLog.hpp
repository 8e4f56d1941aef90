#pragma once

#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// A bounded append-only log: the header line {"schema":1}, then one compact
// JSON value per line, oldest first. Appends only add lines; once the body
// grows past `maxEntries` + `trimSlack` it is trimmed to the newest
// `maxEntries` valid lines in one atomic rewrite. A header schema of 2 or
// more makes the log read-only. A value owned by one user at a time: it
// caches the line count, so the owner keeps the value it got back.
//
// Missing files read as empty; other read failures throw the platform's
// file error. Writes fail with PersistenceError.
class JSONLinesLog {
public:
    // The largest log file read or appended to. The usage log keeps 21,000
    // lines at most (its 20,000 and the slack), each an event of a few
    // hundred bytes; one whose item and predecessor both carry a category
    // and a name at Cubase's 4 KiB field limit takes about 16 KiB, and
    // 21,000 of those, some 330 MiB, still leave room here for their
    // escapes and queries. A larger file, or anything but a regular file,
    // is unreadable and never appended to.
    static constexpr std::size_t maxFileBytes = std::size_t{512} << 20;

    // `maxEntries` must be positive (std::invalid_argument otherwise).
    // `trimSlack` defaults to maxEntries / 20; negative counts as 0. Reads
    // the header's schema from the first 4096 bytes (1 when there is none).
    JSONLinesLog(std::filesystem::path url, std::int64_t maxEntries,
                 std::optional<std::int64_t> trimSlack = std::nullopt);

    const std::filesystem::path& url() const noexcept { return url_; }
    std::int64_t maxEntries() const noexcept { return maxEntries_; }
    std::int64_t trimSlack() const noexcept { return trimSlack_; }
    std::int64_t schema() const noexcept { return schema_; }
    std::optional<std::int64_t> lineCount() const noexcept { return lineCount_; }
    bool isReadOnly() const noexcept { return schema_ > SchemaJSON::currentSchema; }

    // Every body line decoded as T, lines that do not decode dropped; the
    // last `maxEntries`, oldest first.
    template <class T>
    std::vector<T> entries() const {
        std::vector<T> decoded;
        for (const auto& line : bodyLines()) {
            try {
                decoded.push_back(fromJSON<T>(parseJSONText(line)));
            } catch (const DecodingError&) {
                // A line cut short or of another shape is skipped.
            }
        }
        return keepLast(std::move(decoded));
    }

    // The body lines that parse as JSON, the last `maxEntries`, oldest
    // first, without their line feeds.
    std::vector<std::string> lines() const;

    template <class T>
    void append(const T& value) {
        append(std::vector<T>{value});
    }
    // One line per value. Creates the file (header first) when missing.
    template <class T>
    void append(const std::vector<T>& values) {
        refuseIfReadOnly();
        if (values.empty()) return;
        std::string text;
        for (const auto& value : values) text += encodeLine(toJSON(value));
        appendText(text, static_cast<std::int64_t>(values.size()));
    }

    // Rewrites the file with the header and the last `maxEntries` valid lines.
    void trim();

    // The file content `replaceAll` would write: the header and one line for
    // each of the last `maxEntries` values.
    template <class T>
    std::string replacement(const std::vector<T>& values) const {
        refuseIfReadOnly();
        std::string text = header();
        for (std::size_t i = firstKept(values.size()); i < values.size(); ++i) text += encodeLine(toJSON(values[i]));
        return text;
    }
    template <class T>
    void replaceAll(const std::vector<T>& values) {
        rewrite(replacement(values), std::min<std::int64_t>(static_cast<std::int64_t>(values.size()), maxEntries_));
    }

    // Leaves the header line alone.
    void removeAll();

private:
    static std::string header();
    static std::string encodeLine(const Json& json);
    void refuseIfReadOnly() const;
    // The lines after the header; nothing when there is no file.
    std::optional<std::vector<std::string>> readBody() const;
    std::vector<std::string> bodyLines() const;
    std::vector<std::string> validLines(std::vector<std::string> body) const;
    void appendText(const std::string& text, std::int64_t count);
    void rewrite(const std::string& content, std::int64_t count);
    std::size_t firstKept(std::size_t count) const;
    template <class T>
    std::vector<T> keepLast(std::vector<T> all) const {
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(firstKept(all.size())));
        return all;
    }

    std::filesystem::path url_;
    std::int64_t maxEntries_;
    std::int64_t trimSlack_;
    std::int64_t schema_ = SchemaJSON::currentSchema;
    std::optional<std::int64_t> lineCount_;
};

}  // namespace vexmoor
