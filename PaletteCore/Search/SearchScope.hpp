#pragma once

#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <string>
#include <type_traits>
#include <unordered_set>
#include <variant>

namespace vexmoor {

// Which items of an index a search considers. Only `all` leaves out the
// "Process Plug-in" commands merged into their plug-in.
class SearchScope {
public:
    // Category texts compare exactly, not folded; canonically equivalent
    // texts are one category.
    using CategorySet = std::unordered_set<std::string, unicode::CanonicalHash, unicode::CanonicalEqual>;
    using ItemSet = std::unordered_set<ItemRef>;

    struct All {};
    struct FXPlugins {};
    struct Instruments {};
    struct Chains {};
    struct Macros {};  // user macros and Cubase macro commands
    struct Categories {
        CategorySet names;  // empty admits nothing
    };
    struct Items {
        ItemSet refs;  // empty admits nothing
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<All, FXPlugins, Instruments, Chains, Macros, Categories, Items>;
    enum class Case { all, fxPlugins, instruments, chains, macros, categories, items };

    SearchScope() = default;
    SearchScope(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) SearchScope(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static SearchScope all() { return All{}; }
    static SearchScope fxPlugins() { return FXPlugins{}; }
    static SearchScope instruments() { return Instruments{}; }
    static SearchScope chains() { return Chains{}; }
    static SearchScope macros() { return Macros{}; }
    static SearchScope categories(CategorySet names) { return Categories{std::move(names)}; }
    static SearchScope items(ItemSet refs) { return Items{std::move(refs)}; }

    Case tag() const { return static_cast<Case>(value_.index()); }
    const Value& value() const { return value_; }
    // The set of a `categories` or `items` scope, or nullptr for another case.
    const CategorySet* categoryNames() const;
    const ItemSet* itemRefs() const;

    // Same case and, for the two set cases, the same members.
    friend bool operator==(const SearchScope& a, const SearchScope& b);

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::SearchScope> {
    std::size_t operator()(const vexmoor::SearchScope& scope) const;
};
