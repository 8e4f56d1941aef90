#include "PaletteCore/Protocol/ScriptReplyAssembler.hpp"

#include "PaletteCore/Protocol/ScriptMessageError.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {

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

    const std::string text = unicode::fromUTF16(std::u16string_view(units_.data(), units_.size()));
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
