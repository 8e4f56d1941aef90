#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// `what()` is the case with its payload: "lineTooLong(limit: 65536)".
class CLIFramingError : public std::runtime_error, public Transferable<CLIFramingError> {
public:
    static CLIFramingError lineTooLong(std::int64_t limit);
    std::int64_t limit() const noexcept { return limit_; }
    friend bool operator==(const CLIFramingError& a, const CLIFramingError& b) { return a.limit_ == b.limit_; }

private:
    explicit CLIFramingError(std::int64_t limit);
    std::int64_t limit_;
};

// The one JSON writer of protocol lines: compact, keys in ascending order,
// "/" unescaped. Invalid UTF-8 in a text is replaced, never an error; a NaN
// or infinite number fails with EncodingError.
struct CLILineEncoder {
    template <class T>
    std::string encode(const T& value) const {
        return writeJSONText(toJSON(value));
    }
};

// Cuts a byte stream into lines: a line feed ends a line, one carriage
// return before it is dropped, empty lines are skipped. Each byte is looked
// at once however the stream is split. Not thread safe.
class CLILineFramer {
public:
    // 64 KiB: the limit of every framer and every line encoding.
    static constexpr std::int64_t maxLineLength = 65536;

    explicit CLILineFramer(std::int64_t lineLimit = maxLineLength) : lineLimit_(lineLimit) {}

    // The complete lines now available, without their line ends, in order.
    // Fails with lineTooLong as soon as a line, finished or not, is longer
    // than the limit; the stream is unusable afterwards.
    std::vector<std::string> push(std::string_view bytes);
    // At the end of the stream: the unfinished line, without one carriage
    // return at its very end, when anything is left of it. Empties the buffer.
    std::optional<std::string> takeUnfinishedLine();

    std::int64_t lineLimit() const { return lineLimit_; }
    std::size_t bufferedByteCount() const { return buffer_.size(); }

    static CLILineEncoder makeEncoder() { return {}; }

    // The encoded value and a line feed. Fails with EncodingError, or with
    // lineTooLong when the JSON text is longer than `limit`.
    template <class T>
    static std::string encodeLine(const T& value, std::int64_t limit = maxLineLength) {
        return finishLine(makeEncoder().encode(value), limit);
    }

    // One line's bytes as a value. Nesting is capped; fails with DecodingError.
    template <class T>
    static T decodeLine(std::string_view line) {
        return decodeJSONText<T>(line);
    }

private:
    static std::string finishLine(std::string json, std::int64_t limit);

    std::int64_t lineLimit_;
    std::string buffer_;
    std::size_t scanned_ = 0;  // leading bytes of buffer_ known to hold no line feed
};

}  // namespace vexmoor
