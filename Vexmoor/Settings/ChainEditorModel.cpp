/*
 * Edits a copy of one plugin chain, keeping its identity, name and ordered plug-in uids. Each
 * setter compares or bounds-checks first and fires didChange only for a real change, and chain()
 * produces the value to save with the trimmed name.
 */
#include "Vexmoor/Settings/ChainEditorModel.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <utility>

namespace vexmoor {

ChainEditorModel::ChainEditorModel(const std::optional<PluginChain>& chain)
    : id_(chain ? chain->id : UUID::random()),
      isNew_(!chain),
      name_(chain ? chain->name : std::string()),
      uids_(chain ? chain->uids : std::vector<std::string>()) {}

void ChainEditorModel::setName(std::string name) {
    if (name_ == name) return;
    name_ = std::move(name);
    changed(Field::name);
}

bool ChainEditorModel::canSave() const { return !unicode::trimmedHorizontalWhitespace(name_).empty() && !uids_.empty(); }

PluginChain ChainEditorModel::chain() const {
    return PluginChain{.id = id_, .name = std::string(unicode::trimmedHorizontalWhitespace(name_)), .uids = uids_};
}

void ChainEditorModel::add(std::string uid) {
    uids_.push_back(std::move(uid));
    changed(Field::uids);
}

// Positions past the end are ignored.
void ChainEditorModel::remove(std::size_t position) {
    if (position >= uids_.size()) return;
    uids_.erase(uids_.begin() + static_cast<std::ptrdiff_t>(position));
    changed(Field::uids);
}

void ChainEditorModel::move(const std::set<std::size_t>& positions, std::size_t destination) {
    // Positions past the end never match the loop and are simply ignored.
    if (positions.empty() || destination > uids_.size()) return;
    std::vector<std::string> taken;
    std::vector<std::string> kept;
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < uids_.size(); ++i) {
        // insertAt counts kept entries before destination; e.g. [a,b,c,d], positions {0,2},
        // destination 3 gives kept [b,d], insertAt 1, result [b,a,c,d].
        if (i == destination) insertAt = kept.size();
        (positions.contains(i) ? taken : kept).push_back(uids_[i]);
    }
    if (destination == uids_.size()) insertAt = kept.size();
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt), taken.begin(), taken.end());
    // A drop that leaves the order as it was, such as onto a moved entry itself, fires no change.
    if (kept == uids_) return;
    uids_ = std::move(kept);
    changed(Field::uids);
}

void ChainEditorModel::move(std::ptrdiff_t position, std::ptrdiff_t step) {
    const auto count = static_cast<std::ptrdiff_t>(uids_.size());
    const std::ptrdiff_t target = position + step;
    // A zero step, or either index outside the list, changes nothing.
    if (position < 0 || position >= count || target < 0 || target >= count || step == 0) return;
    std::swap(uids_[static_cast<std::size_t>(position)], uids_[static_cast<std::size_t>(target)]);
    changed(Field::uids);
}

}  // namespace vexmoor
