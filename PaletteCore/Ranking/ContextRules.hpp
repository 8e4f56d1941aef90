#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vexmoor {

// A set of palette items a context rule gives points to. Category names
// are the items' category texts, compared exactly (no case folding).
class RuleTarget {
public:
    struct Category {
        std::string name;
        friend bool operator==(const Category&, const Category&) = default;
    };
    struct Command {
        CommandKey key;
        friend bool operator==(const Command&, const Command&) = default;
    };
    // The commands of the category whose name begins with the prefix.
    struct NamePrefix {
        std::string category;
        std::string prefix;
        friend bool operator==(const NamePrefix&, const NamePrefix&) = default;
    };
    // The commands of `category` with a namesake among those of `otherCategory`.
    struct Twins {
        std::string category;
        std::string otherCategory;
        friend bool operator==(const Twins&, const Twins&) = default;
    };
    struct FXPlugins {
        friend bool operator==(const FXPlugins&, const FXPlugins&) = default;
    };
    struct Instruments {
        friend bool operator==(const Instruments&, const Instruments&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<Category, Command, NamePrefix, Twins, FXPlugins, Instruments>;

    RuleTarget(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) RuleTarget(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static RuleTarget category(std::string name) { return Category{std::move(name)}; }
    static RuleTarget command(std::string category, std::string name) {
        return Command{{std::move(category), std::move(name)}};
    }
    static RuleTarget namePrefix(std::string category, std::string prefix) {
        return NamePrefix{std::move(category), std::move(prefix)};
    }
    static RuleTarget twins(std::string category, std::string otherCategory) {
        return Twins{std::move(category), std::move(otherCategory)};
    }
    static RuleTarget fxPlugins() { return FXPlugins{}; }
    static RuleTarget instruments() { return Instruments{}; }

    const Value& value() const { return value_; }
    // Within one rule an item takes the points of its most specific
    // target: a command 3, a name prefix or twins 2, the rest 1.
    int specificity() const;

    // The items named, ascending.
    std::vector<std::int32_t> items(const SearchIndex& index) const;
    // The category names mentioned, so a caller can check the table against a catalog.
    std::vector<std::string> citedCategories() const;

    friend bool operator==(const RuleTarget&, const RuleTarget&) = default;

private:
    Value value_;
};

// Points for the items of some targets while a predicate holds.
struct ContextRule {
    struct Effect {
        RuleTarget target;
        double points = 0;
        friend bool operator==(const Effect&, const Effect&) = default;
    };

    ContextPredicate predicate;
    std::vector<Effect> effects;  // in order: among equally specific ones the first wins

    friend bool operator==(const ContextRule&, const ContextRule&) = default;
};

struct ContextRules {
    std::vector<ContextRule> rules;

    // The bound of an item's total context score, in both directions.
    static constexpr double limit = 12.0;
    // The built-in table; made once.
    static const ContextRules& standard();

    // One score per item, in item order: the rules that hold add up, each
    // clamped total within ±limit.
    std::vector<double> scores(const SearchIndex& index, const RankingContext& context) const;

    friend bool operator==(const ContextRules&, const ContextRules&) = default;
};

// Points by category that hold in every situation, until a category is
// used, or while another window than the category's own is in front.
struct StaticPriors {
    template <class V>
    using CategoryMap = std::map<std::string, V, unicode::CanonicalLess>;
    using CategorySet = std::set<std::string, unicode::CanonicalLess>;

    CategoryMap<double> fixed;
    CategoryMap<double> untilUsed;
    CategoryMap<std::set<WindowKind>> editorCategories;
    double otherEditorPoints = 0;

    // The built-in priors; made once.
    static const StaticPriors& standard();

    // 0 for an item without category.
    double score(const SearchItem& item, WindowKind window, const CategorySet& usedCategories) const;
    // Every category the three maps name.
    CategorySet citedCategories() const;

    friend bool operator==(const StaticPriors&, const StaticPriors&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::RuleTarget> {
    std::size_t operator()(const vexmoor::RuleTarget& target) const;
};

template <>
struct std::hash<vexmoor::ContextRule::Effect> {
    std::size_t operator()(const vexmoor::ContextRule::Effect& effect) const;
};

template <>
struct std::hash<vexmoor::ContextRule> {
    std::size_t operator()(const vexmoor::ContextRule& rule) const;
};
