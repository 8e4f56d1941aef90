#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor {

std::vector<PaletteRow> PaletteViewState::rows() const {
    std::size_t count = 0;
    for (const auto& section : sections) count += section.rows.size();
    std::vector<PaletteRow> all;
    all.reserve(count);
    for (const auto& section : sections) all.insert(all.end(), section.rows.begin(), section.rows.end());
    return all;
}

bool QueryFieldRevision::shouldWrite(const PaletteViewState& state) {
    if (applied_ == state.queryRevision) return false;
    applied_ = state.queryRevision;
    return true;
}

}  // namespace vexmoor

using vexmoor::hashFields;

std::size_t std::hash<vexmoor::PaletteMode>::operator()(const vexmoor::PaletteMode& m) const noexcept {
    return m.hasText() ? hashFields(m.kind, m.text) : hashFields(m.kind);
}

std::size_t std::hash<vexmoor::ContextBar>::operator()(const vexmoor::ContextBar& b) const noexcept {
    return hashFields(b.trackName, b.trackColor, b.trackUncertain, b.selection, b.window, b.isCubaseRecording,
                      b.isRecordingMacro, b.warning);
}

std::size_t std::hash<vexmoor::PaletteSection>::operator()(const vexmoor::PaletteSection& s) const noexcept {
    return hashFields(s.id, s.title, s.rows);
}

std::size_t std::hash<vexmoor::FooterHint>::operator()(const vexmoor::FooterHint& h) const noexcept {
    return hashFields(h.keys, h.label, h.style);
}

std::size_t std::hash<vexmoor::PaletteViewState>::operator()(const vexmoor::PaletteViewState& s) const noexcept {
    return hashFields(s.mode, s.contextBar, s.query, s.queryRevision, s.placeholder, s.sections, s.selectedRowID,
                      s.footer, s.progress, s.isPinned);
}
