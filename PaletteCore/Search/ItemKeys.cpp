#include "PaletteCore/Search/ItemKeys.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"

namespace vexmoor {

namespace {

std::vector<std::string> storageKeys(const SearchIndex& index) {
    std::vector<std::string> keys;
    keys.reserve(index.items().size());
    for (const SearchItem& item : index.items()) keys.push_back(item.ref.storageKey());
    return keys;
}

}  // namespace

ItemKeys::ItemKeys(const SearchIndex& index) : ItemKeys(storageKeys(index)) {}

ItemKeys::ItemKeys(std::vector<std::string> keys) : keys_(std::move(keys)), next_(keys_.size(), -1) {
    first_.reserve(keys_.size());
    // From the back, so each key's chain comes out ascending.
    for (std::size_t i = keys_.size(); i-- > 0;) {
        auto [it, inserted] = first_.try_emplace(keys_[i], static_cast<std::int32_t>(i));
        if (!inserted) {
            next_[i] = it->second;
            it->second = static_cast<std::int32_t>(i);
        }
    }
}

std::int32_t ItemKeys::first(std::string_view key) const {
    const auto found = first_.find(key);
    return found == first_.end() ? -1 : found->second;
}

}  // namespace vexmoor
