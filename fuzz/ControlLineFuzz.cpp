// Control-socket input as any local process could send it: bytes cut into
// lines, each line read as every kind of message the two ends accept, and
// whatever reads must write back to the same value and the same text.

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vexmoor;

template <class T>
void roundTrip(const T& value) {
    const auto encoder = CLILineFramer::makeEncoder();
    // Whatever was read from JSON has a JSON form: no NaN gets in.
    const std::string text = encoder.encode(value);
    const T back = CLILineFramer::decodeLine<T>(text);
    if (!(back == value)) __builtin_trap();
    if (encoder.encode(back) != text) __builtin_trap();
    try {
        const std::string line = CLILineFramer::encodeLine(value);
        if (line.size() != text.size() + 1 || line.back() != '\n') __builtin_trap();
    } catch (const CLIFramingError&) {
        // Numbers may be written longer than they were sent (1e5 as 100000.0).
        if (text.size() <= CLILineFramer::maxLineLength) __builtin_trap();
    }
}

template <class T>
void readAs(std::string_view line) {
    T value;
    try {
        value = CLILineFramer::decodeLine<T>(line);
    } catch (const DecodingError&) {
        return;
    }
    roundTrip(value);
}

template <class Args>
void readArgs(const CLIRequest& request) {
    Args args;
    try {
        args = request.decodeArgs<Args>();
    } catch (const DecodingError&) {
        return;
    }
    roundTrip(args);
}

void readRequest(std::string_view line) {
    CLIRequest request;
    try {
        request = CLILineFramer::decodeLine<CLIRequest>(line);
    } catch (const DecodingError&) {
        return;
    }
    roundTrip(request);
    readArgs<CLIFindArgs>(request);
    readArgs<CLIRunArgs>(request);
    readArgs<CLIPluginInsertArgs>(request);
    readArgs<CLIPluginClearArgs>(request);
    readArgs<CLIMacroRunArgs>(request);
    readArgs<CLIContextArgs>(request);
    readArgs<CLIGenerateArgs>(request);
    readArgs<CLIShowArgs>(request);
    readArgs<CLILagArgs>(request);
    readArgs<CLISnapArgs>(request);
    readArgs<CLIDiffArgs>(request);
    readArgs<CLIRawArgs>(request);
    readArgs<CLIBurstArgs>(request);
    readArgs<CLIInspectArgs>(request);
    readArgs<CLICanPerformArgs>(request);
}

void readHexWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find('\t', at), line.size());
        words.emplace_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (const auto bytes = CLIRawArgs::parseHex(words)) {
        if (bytes->empty()) __builtin_trap();
        for (std::int64_t value : *bytes)
            if (value < -255 || value > 255) __builtin_trap();
    }
}

void readLine(std::string_view line, std::int64_t limit) {
    if (line.empty() || std::int64_t(line.size()) > limit || line.find('\n') != std::string_view::npos)
        __builtin_trap();
    readAs<CLIServerMessage>(line);
    readAs<CLIResponse>(line);
    readRequest(line);
    readHexWords(line);
}

// The stream is pushed in pieces whose sizes the first byte chooses, so
// lines and line ends fall across pushes.
void frame(std::string_view stream, std::size_t piece, std::int64_t limit) {
    CLILineFramer framer(limit);
    try {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            for (const auto& line : framer.push(stream.substr(at, piece))) readLine(line, limit);
            if (std::int64_t(framer.bufferedByteCount()) > limit + 1) __builtin_trap();
        }
    } catch (const CLIFramingError& error) {
        if (error.limit() != limit) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0] % 16) + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    frame(stream, piece, CLILineFramer::maxLineLength);
    // A small limit reaches the over-long paths with short inputs.
    frame(stream, piece, 24);
    return 0;
}
