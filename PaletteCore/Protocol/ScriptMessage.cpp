#include "PaletteCore/Protocol/ScriptMessage.hpp"

#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

bool ScriptHello::speaksCurrentProtocol() const { return proto && *proto >= ScriptProtocol::proto; }

bool ScriptHello::isOutdated() const {
    return !proto || *proto < ScriptProtocol::proto || !scriptRev || *scriptRev < ScriptProtocol::scriptRev;
}

bool ScriptPluginChunk::isLast() const {
    if (from >= total) return true;
    // from < total, so the distance is positive and fits 64 unsigned bits.
    const std::uint64_t remaining = static_cast<std::uint64_t>(total) - static_cast<std::uint64_t>(from);
    return entries.size() >= remaining;
}

std::vector<std::string> ScriptPluginChunk::Entry::subCategoryList() const {
    std::vector<std::string> pieces;
    if (!subCategories) return pieces;
    std::string_view rest = *subCategories;
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        const auto piece = rest.substr(0, bar);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return pieces;
}

ScriptFailure::ScriptFailure(std::optional<ScriptTag> tag, std::optional<PaletteErrorCode> code,
                             std::optional<std::string> rawCode, std::optional<std::string> detail)
    : tag(tag), code(code), rawCode(std::move(rawCode)), detail(std::move(detail)) {
    if (!this->rawCode && code) this->rawCode = std::string(toString(*code));
}

std::optional<ScriptTag> ScriptMessage::tag() const {
    return std::visit(Overloaded{
                          [](const ContextUpdate& m) { return m.tag; },
                          [](const Failure& m) { return m.tag; },
                          [](const SlotList& m) { return std::optional(m.tag); },
                          [](const Queued& m) { return std::optional(m.tag); },
                          [](const Done& m) { return std::optional(m.tag); },
                          [](const Cancelled& m) { return std::optional(m.tag); },
                          [](const PluginChunk& m) { return std::optional(m.tag); },
                          [](const Availability& m) { return std::optional(m.tag); },
                          [](const Inspection& m) { return std::optional(m.tag); },
                          [](const auto&) { return std::optional<ScriptTag>(); },
                      },
                      value_);
}

}  // namespace vexmoor
