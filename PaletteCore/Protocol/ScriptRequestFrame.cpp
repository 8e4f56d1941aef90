#include "PaletteCore/Protocol/ScriptRequest.hpp"
#include "PaletteCore/Protocol/ScriptRequestError.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <string_view>

namespace vexmoor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `groups` 7-bit groups of `value`, most significant first; higher bits are
// cut off, so callers check ranges first.
void appendGroups(Bytes& out, std::uint64_t value, int groups) {
    for (int k = groups - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>((value >> (7 * k)) & 0x7F));
}

bool isHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::uint32_t hexValue(std::string_view hex) {
    std::uint32_t value = 0;
    for (char c : hex) {
        const std::uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value << 4 | digit;
    }
    return value;
}

// The bytes 0x01...0x7F of the text, then 0x00: a NUL or a byte of a
// multi-byte character would end the text early or leave the data range.
void appendText(Bytes& out, std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == 0 || byte > 0x7F) throw ScriptRequestError::invalidString(std::string(text));
        out.push_back(byte);
    }
    out.push_back(0x00);
}

void appendSlot(Bytes& out, std::int64_t slot) {
    if (slot < ScriptRequest::minSlot || slot > ScriptRequest::maxSlot) throw ScriptRequestError::slotOutOfRange(slot);
    out.push_back(static_cast<std::uint8_t>(slot));
}

void appendCommandID(Bytes& out, std::int64_t id) {
    if (id < ScriptRequest::minCommandID || id > ScriptRequest::maxCommandID)
        throw ScriptRequestError::commandIDOutOfRange(id);
    appendGroups(out, static_cast<std::uint64_t>(id), 3);
}

std::uint8_t placementCode(PluginPlacement::Kind kind) {
    // Wire values, independent of the order in which the kinds are declared.
    switch (kind) {
        case PluginPlacement::Kind::ifEmpty:
            return 0;
        case PluginPlacement::Kind::replace:
            return 1;
        case PluginPlacement::Kind::afterLast:
            return 2;
        case PluginPlacement::Kind::firstGap:
            return 3;
    }
    return 2;
}

std::size_t payloadEstimate(const ScriptRequest::Value& value) {
    return std::visit(Overloaded{
                          [](const ScriptRequest::PluginSet& r) { return 4 + r.trackGuard.size() + r.uid.size(); },
                          [](const ScriptRequest::PluginClear& r) { return 2 + r.trackGuard.size(); },
                          [](const ScriptRequest::SlotSet& r) { return 4 + r.trackGuard.size(); },
                          [](const ScriptRequest::Availability& r) { return 3 * r.commandIDs.size(); },
                          [](const ScriptRequest::CancelTags& r) { return 2 * r.tags.size(); },
                          [](const auto&) { return std::size_t{8}; },
                      },
                      value);
}

}  // namespace

std::vector<std::uint8_t> ScriptRequest::sysex(ScriptTag tag) const {
    Bytes out;
    out.reserve(6 + payloadEstimate(value_));
    out.push_back(0xF0);
    out.push_back(ScriptProtocol::manufacturerID);
    out.push_back(static_cast<std::uint8_t>(op()));
    appendGroups(out, static_cast<std::uint64_t>(tag.rawValue()), 2);

    std::visit(Overloaded{
                   [&](const Run& r) {
                       if (!isHex(r.catalogHash, 8)) throw ScriptRequestError::invalidCatalogHash(r.catalogHash);
                       appendGroups(out, hexValue(r.catalogHash), 5);
                       appendCommandID(out, r.commandID);
                   },
                   [](const Context&) {},
                   [](const Slots&) {},
                   [&](const PluginSet& r) {
                       // Checked uid, slot, guard: the uid first although it is
                       // written last, so a bad uid is reported before a bad slot.
                       if (!isHex(r.uid, 32)) throw ScriptRequestError::invalidPluginUID(r.uid);
                       out.push_back(placementCode(r.placement.kind));
                       appendSlot(out, r.placement.slot().value_or(0));
                       appendText(out, r.trackGuard);
                       std::string upper = r.uid;
                       for (char& c : upper)
                           if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
                       appendText(out, upper);
                   },
                   [&](const PluginClear& r) {
                       appendSlot(out, r.slot);
                       appendText(out, r.trackGuard);
                   },
                   [&](const SlotSet& r) {
                       appendSlot(out, r.slot);
                       out.push_back(static_cast<std::uint8_t>(r.parameter));
                       out.push_back(static_cast<std::uint8_t>(r.value));
                       appendText(out, r.trackGuard);
                   },
                   [&](const PluginList& r) { appendSlot(out, r.slot); },
                   [&](const Availability& r) {
                       for (std::int64_t id : r.commandIDs) appendCommandID(out, id);
                   },
                   [&](const Inspect& r) { appendSlot(out, r.slot); },
                   [](const Cancel&) {},
                   [&](const CancelTags& r) {
                       for (ScriptTag t : r.tags) appendGroups(out, static_cast<std::uint64_t>(t.rawValue()), 2);
                   },
               },
               value_);

    out.push_back(0xF7);
    return out;
}

}  // namespace vexmoor
