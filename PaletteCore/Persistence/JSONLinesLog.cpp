/*
 * Keeps a log as a JSON Lines file: an optional header line carrying a schema, then one compact
 * JSON value per line. Appends write straight to the end through a bounded open, and full rewrites
 * go through AtomicFile. lineCount_ holds the body line count so appends need not reread the file;
 * past maxEntries plus the slack, trim rewrites the file with only the newest valid lines.
 */
#include "PaletteCore/Persistence/JSONLinesLog.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Only the first 4096 bytes are read to find the header line.
constexpr std::size_t headerProbeBytes = 4096;

// The schema of a header line: an object with an integer "schema".
std::optional<std::int64_t> headerSchema(std::string_view line) {
    // A line that fails to parse or decode, or is not an object, counts as no header.
    try {
        const Json json = parseJSONText(line);
        if (!json.is_object()) return std::nullopt;
        return JSONObjectReader(json).required<std::int64_t>("schema");
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

bool isJSON(std::string_view line) {
    try {
        parseJSONText(line);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// Non-empty pieces between line feeds.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto piece = text.substr(0, end);
        // Example: "a\n\nb\n" gives ["a", "b"]: empty pieces, including the one after a final line
        // feed, are dropped.
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

std::int64_t readHeaderSchema(const fs::path& url) {
    const auto opened = fileio::openBounded(url, JSONLinesLog::maxFileBytes);
    // A file that cannot be opened or read, is empty, or has no header is taken to be of the
    // current schema.
    if (!opened.fd) return SchemaJSON::currentSchema;
    const auto head = fileio::readUpTo(opened.fd.get(), headerProbeBytes);
    if (!head) return SchemaJSON::currentSchema;
    const auto lines = splitLines(*head);
    if (lines.empty()) return SchemaJSON::currentSchema;
    return headerSchema(lines.front()).value_or(SchemaJSON::currentSchema);
}

}  // namespace

JSONLinesLog::JSONLinesLog(fs::path url, std::int64_t maxEntries, std::optional<std::int64_t> trimSlack)
    : url_(std::move(url)), maxEntries_(maxEntries), trimSlack_(0) {
    if (maxEntries <= 0) throw std::invalid_argument("a log keeps at least one entry");
    // Example: maxEntries 1000 and no slack given make a slack of 50, so trim runs once the log
    // passes 1050 lines; a negative slack becomes 0.
    trimSlack_ = trimSlack ? std::max<std::int64_t>(*trimSlack, 0) : maxEntries / 20;
    schema_ = readHeaderSchema(url_);
}

std::string JSONLinesLog::header() { return "{\"schema\":1}\n"; }

std::string JSONLinesLog::encodeLine(const Json& json) {
    // Compact JSON has no raw line feed: strings escape theirs.
    std::string line = writeJSONText(json, SchemaJSON::writeOptions(false));
    line += '\n';
    return line;
}

void JSONLinesLog::refuseIfReadOnly() const {
    if (isReadOnly()) throw PersistenceError::readOnly(url_.string());
}

std::size_t JSONLinesLog::firstKept(std::size_t count) const {
    const auto max = static_cast<std::size_t>(maxEntries_);
    // Example: 1050 entries with a maximum of 1000 give 50; 10 entries give 0.
    return count > max ? count - max : 0;
}

std::optional<std::vector<std::string>> JSONLinesLog::readBody() const {
    auto contents = fileio::readBoundedFile(url_, maxFileBytes);
    // A missing file is not an error here; any other failure is thrown as ReadError.
    if (contents.errorNumber == ENOENT) return std::nullopt;
    if (contents.errorNumber != 0) fileio::throwReadError(url_, contents.errorNumber);
    auto pieces = splitLines(contents.data);
    // The first line is dropped only when it decodes as a header, so a headerless file keeps every
    // line.
    if (!pieces.empty() && headerSchema(pieces.front())) pieces.erase(pieces.begin());
    return pieces;
}

std::vector<std::string> JSONLinesLog::bodyLines() const { return readBody().value_or(std::vector<std::string>{}); }

std::vector<std::string> JSONLinesLog::validLines(std::vector<std::string> body) const {
    std::vector<std::string> valid;
    for (auto& line : body)
        if (isJSON(line)) valid.push_back(std::move(line));
    return keepLast(std::move(valid));
}

std::vector<std::string> JSONLinesLog::lines() const { return validLines(bodyLines()); }

void JSONLinesLog::appendText(const std::string& text, std::int64_t count) {
    // The first append counts the body lines by reading the file; later ones reuse the stored
    // count.
    const std::int64_t before = lineCount_ ? *lineCount_ : static_cast<std::int64_t>(bodyLines().size());

    // Past its bound the file is left alone: it is no log this app wrote.
    auto opened = fileio::openBounded(url_, maxFileBytes, O_RDWR | O_APPEND);
    if (opened.fd) {
        // A last line without its line feed (a crash mid-append) stays a line
        // of its own. When that cannot be told, nothing is written: the new
        // line could be glued to the cut-off one.
        char last = '\n';
        if (opened.size > 0) {
            ssize_t n;
            // Reads just the last byte; when a file ends in "{...}" without a line feed, one is
            // written before the text.
            do n = ::pread(opened.fd.get(), &last, 1, static_cast<off_t>(opened.size - 1));
            while (n < 0 && errno == EINTR);
            if (n < 0) throw PersistenceError::io("read", url_.string(), errno);
        }
        fileio::writeAll(opened.fd.get(), last == '\n' ? text : "\n" + text, url_.string());
        opened.fd.reset();
    } else if (opened.errorNumber == ENOENT) {
        // No file yet: it is created whole, header first, so no reader sees it without one.
        AtomicFile::write(header() + text, url_, 0600);
    } else {
        throw PersistenceError::io("open", url_.string(), opened.errorNumber);
    }

    lineCount_ = before + count;
    // The new count includes this append; trim then resets lineCount_ to the number it kept.
    if (*lineCount_ > maxEntries_ + trimSlack_) trim();
}

void JSONLinesLog::trim() {
    refuseIfReadOnly();
    auto body = readBody();
    if (!body) return;
    const auto kept = validLines(std::move(*body));
    std::string text = header();
    for (const auto& line : kept) {
        text += line;
        text += '\n';
    }
    rewrite(text, static_cast<std::int64_t>(kept.size()));
}

void JSONLinesLog::removeAll() {
    refuseIfReadOnly();
    rewrite(header(), 0);
}

void JSONLinesLog::rewrite(const std::string& content, std::int64_t count) {
    AtomicFile::write(content, url_, 0600);
    // Set only after the write returned, so a failed rewrite keeps the old count.
    lineCount_ = count;
}

}  // namespace vexmoor
