#pragma once

#include "PaletteCore/Support/Unicode.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

class SearchIndex;

// The storage key of every item of a list, and the items of each key,
// compared canonically as learning and favorites compare them: what turns
// a stored key into item numbers, made once per list. Its map points into
// its own keys, so it is neither copied nor moved; share it instead.
class ItemKeys {
public:
    explicit ItemKeys(std::vector<std::string> keys);
    // The storage keys of the index's items, in item order.
    explicit ItemKeys(const SearchIndex& index);
    ItemKeys(const ItemKeys&) = delete;
    ItemKeys& operator=(const ItemKeys&) = delete;

    std::span<const std::string> keys() const { return keys_; }
    std::size_t size() const { return keys_.size(); }

    // The first item with the key, -1 for none; `next` then gives the
    // following items with it, ascending, and -1 after the last.
    std::int32_t first(std::string_view key) const;
    std::int32_t next(std::int32_t item) const { return next_[static_cast<std::size_t>(item)]; }
    template <class F>
    void forEach(std::string_view key, F&& body) const {
        for (std::int32_t i = first(key); i >= 0; i = next(i)) body(i);
    }

private:
    std::vector<std::string> keys_;
    std::unordered_map<std::string_view, std::int32_t, unicode::CanonicalHash, unicode::CanonicalEqual> first_;
    std::vector<std::int32_t> next_;
};

}  // namespace vexmoor
