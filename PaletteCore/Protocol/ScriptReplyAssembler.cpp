#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"

#include "PaletteCore/Protocol/ScriptMessageError.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf8FromUnits(const std::vector<char16_t>& units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            unicode::appendScalar(text,
                                  0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unicode::appendScalar(text, 0xFFFD);
        } else {
            unicode::appendScalar(text, unit);
        }
    }
    return text;
}

}  // namespace

std::string ScriptReplyAssembler::Discard::description() const {
    switch (kind()) {
        case Kind::tooLarge:
            return "tooLarge";
        case Kind::malformedChunk:
            return "malformedChunk";
        case Kind::invalidJSON:
            return "invalidJSON";
        case Kind::invalidMessage:
            break;
    }
    const auto& e = std::get<InvalidMessage>(value_);
    return CaseText("invalidMessage").add("type", e.type).add("reason", e.reason).str();
}

ScriptReplyAssembler::Outcome ScriptReplyAssembler::consume(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (n < 4 || frame[0] != 0xF0 || frame[n - 1] != 0xF7 || frame[1] != ScriptProtocol::manufacturerID ||
        (frame[2] != ScriptProtocol::replyMore && frame[2] != ScriptProtocol::replyLast))
        return Outcome::ignored();
    const bool isLast = frame[2] == ScriptProtocol::replyLast;

    if (skippingRest_) {
        if (isLast) skippingRest_ = false;
        return Outcome::ignored();
    }

    const auto data = frame.subspan(3, n - 4);
    if (data.size() % 3 != 0) return discard(Discard::malformedChunk(), isLast);
    for (std::uint8_t byte : data)
        if (byte >= 0x80) return discard(Discard::malformedChunk(), isLast);
    const std::size_t count = data.size() / 3;
    if (count > maxUnits - units_.size()) return discard(Discard::tooLarge(), isLast);

    // Room for the whole chunk at once, growing geometrically so that many
    // small chunks do not copy the reply again and again.
    if (units_.capacity() < units_.size() + count)
        units_.reserve(std::min(maxUnits, std::max(units_.size() + count, 2 * units_.capacity())));
    for (std::size_t i = 0; i < data.size(); i += 3) {
        if (data[i] > 3) return discard(Discard::malformedChunk(), isLast);
        units_.push_back(static_cast<char16_t>(data[i] << 14 | data[i + 1] << 7 | data[i + 2]));
    }
    if (!isLast) return Outcome::incomplete();

    const std::string text = utf8FromUnits(units_);
    units_.clear();
    try {
        return Outcome::message(ScriptMessage::decode(text));
    } catch (const ScriptMessageError& e) {
        if (auto invalid = e.as<ScriptMessageError::InvalidMessage>())
            return Outcome::discarded(Discard::invalidMessage(invalid->type, invalid->reason));
        return Outcome::discarded(Discard::invalidJSON());
    }
}

ScriptReplyAssembler::Outcome ScriptReplyAssembler::discard(Discard reason, bool isLast) {
    units_.clear();
    skippingRest_ = !isLast;
    return Outcome::discarded(std::move(reason));
}

void ScriptReplyAssembler::reset() {
    units_.clear();
    skippingRest_ = false;
}

}  // namespace vexmoor
