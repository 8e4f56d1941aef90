#pragma once

#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// Alternative word sequences a query word may stand for: abbreviations
// ("quant" → quantize), plug-in type words ("comp" → Dynamics) and Spanish
// ("silenciar" → mute). Immutable once built; copies share one table.
class Synonyms {
public:
    struct Target {
        // anyField: ordinary words of any item field; pluginType: the name
        // of a Cubase plug-in sub-category.
        enum class Scope { anyField, pluginType };

        std::vector<std::string> words;  // normalized, one or more
        Scope scope = Scope::anyField;

        friend bool operator==(const Target&, const Target&) = default;
    };

    // Normalized word → its targets, in the order they were added.
    using TargetMap = std::unordered_map<std::string, std::vector<Target>, StringHash, std::equal_to<>>;
    // Literal key → target texts; ordered by key, as building requires.
    using Table = std::map<std::string, std::vector<std::string>, std::less<>>;

    // No targets at all.
    Synonyms();
    explicit Synonyms(TargetMap targets);
    // Keys and targets are normalized; every anyField target of a word comes
    // before its pluginType targets. Targets that normalize to their own key,
    // repeats, and keys or targets without words are left out.
    Synonyms(const Table& anyField, const Table& pluginTypes);

    // The targets stored under exactly this word; no normalization here.
    const std::vector<Target>& targets(std::string_view word) const;
    // Per target of the word, in the same order, each of its words as a
    // query matches it: the word's first normalized word, or the word as
    // it is when normalizing leaves nothing. Made once, not per query.
    const std::vector<std::vector<NormalizedWord>>& targetWords(std::string_view word) const;
    const TargetMap& targetMap() const { return *targets_; }

    static const Synonyms& standard();
    static const Synonyms& none();

    static const Table& englishAbbreviations();
    static const Table& pluginTypes();
    static const Table& spanishGlossary();

private:
    using TargetWordMap =
        std::unordered_map<std::string, std::vector<std::vector<NormalizedWord>>, StringHash, std::equal_to<>>;

    void prepareTargetWords();

    std::shared_ptr<const TargetMap> targets_;
    std::shared_ptr<const TargetWordMap> targetWords_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::Synonyms::Target> {
    std::size_t operator()(const vexmoor::Synonyms::Target& target) const noexcept;
};
