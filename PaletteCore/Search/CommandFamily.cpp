#include "PaletteCore/Search/CommandFamily.hpp"

#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

namespace vexmoor {
namespace {

// One command at one of its variable word positions.
struct Member {
    std::int32_t item = 0;
    std::optional<std::int64_t> value;  // none for an "x" word
    bool isSigned = false;
};

struct Group {
    std::string key;
    std::vector<Member> entries;
};

std::string groupKey(const std::string& category, const std::vector<NormalizedWord>& words, std::size_t variable) {
    std::string key = category;
    key.push_back('\x01');
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) key.push_back(' ');
        key.append(i == variable ? std::string_view("#") : std::string_view(words[i].text));
    }
    return key;
}

// Every (command, variable position) entry, grouped by what stays the same.
std::vector<Group> collectGroups(const std::vector<SearchItem>& items) {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> groupOfKey;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* command = items[i].kind.as<SearchItem::Kind::CommandCase>();
        if (!command || command->kind == CommandKind::processPlugin) continue;
        const CommandKey* key = items[i].ref.commandKey();
        if (!key) continue;
        const std::vector<NormalizedWord> words = TextNormalizer::words(key->name);
        // Canonically equivalent categories are one category.
        const std::string category = unicode::nfc(key->category);
        for (std::size_t p = 0; p < words.size(); ++p) {
            const NormalizedWord& word = words[p];
            if (!word.number && word.text != "x") continue;
            Member member{.item = static_cast<std::int32_t>(i), .isSigned = word.sign != NormalizedWord::Sign::none};
            if (word.number) member.value = word.sign == NormalizedWord::Sign::minus ? -*word.number : *word.number;
            std::string text = groupKey(category, words, p);
            auto [it, added] = groupOfKey.try_emplace(std::move(text), groups.size());
            if (added) groups.push_back({.key = it->first});
            groups[it->second].entries.push_back(member);
        }
    }
    return groups;
}

std::string formatValue(std::int64_t value, bool isSigned) {
    std::string text = isSigned && value > 0 ? "+" : "";
    text.append(std::to_string(value));
    return text;
}

std::string rangeLabel(const std::vector<Member>& entries) {
    bool isSigned = false;
    bool hasX = false;
    std::int64_t lo = 0, hi = 0;
    bool first = true;
    for (const Member& m : entries) {
        isSigned = isSigned || m.isSigned;
        if (!m.value) {
            hasX = true;
            continue;
        }
        lo = first ? *m.value : std::min(lo, *m.value);
        hi = first ? *m.value : std::max(hi, *m.value);
        first = false;
    }
    std::string text = formatValue(lo, isSigned) + "\u2026" + formatValue(hi, isSigned);
    if (hasX) text += ", X";
    return text;
}

}  // namespace

std::vector<CommandFamily> CommandFamily::detect(const std::vector<SearchItem>& items) {
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max();
    if (items.size() > limit) throw SearchIndexError(SearchIndexError::Column::items, items.size(), limit);
    std::vector<Group> groups = collectGroups(items);
    // Bigger groups claim their commands first; the key makes the order
    // independent of the order the groups were met in.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.entries.size() != b.entries.size()) return a.entries.size() > b.entries.size();
        return a.key < b.key;
    });

    std::vector<bool> placed(items.size(), false);
    std::vector<CommandFamily> families;
    std::vector<Member> remaining;
    for (const Group& group : groups) {
        remaining.clear();
        std::size_t valued = 0;
        for (const Member& m : group.entries) {
            if (placed[static_cast<std::size_t>(m.item)]) continue;
            remaining.push_back(m);
            if (m.value) ++valued;
        }
        if (remaining.size() < 3 || valued < 2) continue;
        std::sort(remaining.begin(), remaining.end(), [](const Member& a, const Member& b) {
            if (a.value.has_value() != b.value.has_value()) return a.value.has_value();
            if (a.value && *a.value != *b.value) return *a.value < *b.value;
            return a.item < b.item;
        });
        CommandFamily family{.label = rangeLabel(remaining)};
        family.members.reserve(remaining.size());
        for (const Member& m : remaining) {
            placed[static_cast<std::size_t>(m.item)] = true;
            family.members.push_back(m.item);
        }
        families.push_back(std::move(family));
    }
    std::sort(families.begin(), families.end(),
              [](const CommandFamily& a, const CommandFamily& b) { return a.representative() < b.representative(); });
    return families;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CommandFamily>::operator()(const vexmoor::CommandFamily& family) const noexcept {
    std::size_t seed = family.members.size();
    for (std::int32_t member : family.members) vexmoor::hashAppend(seed, member);
    vexmoor::hashAppend(seed, family.label);
    return seed;
}
