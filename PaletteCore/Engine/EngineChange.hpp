#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace vexmoor {

// What changed in the engine, as a set of bits handed to its observers. One
// notification may carry several kinds (a profile import: settings, library
// and content together); an empty set is never delivered.
struct EngineChange {
    std::int64_t rawValue = 0;

    constexpr EngineChange() = default;
    constexpr explicit EngineChange(std::int64_t raw) : rawValue(raw) {}
    // The union of the members listed: {EngineChange::settings(), ...}.
    constexpr EngineChange(std::initializer_list<EngineChange> members) {
        for (EngineChange m : members) rawValue |= m.rawValue;
    }

    static constexpr EngineChange status() { return EngineChange(1); }
    static constexpr EngineChange context() { return EngineChange(2); }
    static constexpr EngineChange catalog() { return EngineChange(4); }
    static constexpr EngineChange settings() { return EngineChange(8); }
    static constexpr EngineChange library() { return EngineChange(16); }
    static constexpr EngineChange content() { return EngineChange(32); }
    static constexpr EngineChange learning() { return EngineChange(64); }
    static constexpr EngineChange execution() { return EngineChange(128); }
    static constexpr EngineChange recording() { return EngineChange(256); }
    static constexpr EngineChange all() { return EngineChange(-1); }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(EngineChange m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isSubset(EngineChange of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isSuperset(EngineChange of) const { return of.isSubset(*this); }
    constexpr bool isDisjoint(EngineChange with) const { return (rawValue & with.rawValue) == 0; }

    // As a set's insert: whether any bit of `m` was new, and `m` when it was,
    // else the bits of `m` already present.
    constexpr std::pair<bool, EngineChange> insert(EngineChange m) {
        const EngineChange present(rawValue & m.rawValue);
        if (present == m) return {false, present};
        rawValue |= m.rawValue;
        return {true, m};
    }
    // The bits of `m` that were present and are now removed; nothing when
    // none was.
    constexpr std::optional<EngineChange> remove(EngineChange m) {
        const EngineChange present(rawValue & m.rawValue);
        rawValue &= ~m.rawValue;
        if (present.isEmpty()) return std::nullopt;
        return present;
    }
    // Adds `m`; gives the bits of `m` that were already present, if any.
    constexpr std::optional<EngineChange> update(EngineChange m) {
        const EngineChange present(rawValue & m.rawValue);
        rawValue |= m.rawValue;
        if (present.isEmpty()) return std::nullopt;
        return present;
    }

    friend constexpr EngineChange operator|(EngineChange a, EngineChange b) {
        return EngineChange(a.rawValue | b.rawValue);
    }
    friend constexpr EngineChange operator&(EngineChange a, EngineChange b) {
        return EngineChange(a.rawValue & b.rawValue);
    }
    friend constexpr EngineChange operator^(EngineChange a, EngineChange b) {
        return EngineChange(a.rawValue ^ b.rawValue);
    }
    // The members of `a` that are not in `b`.
    friend constexpr EngineChange operator-(EngineChange a, EngineChange b) {
        return EngineChange(a.rawValue & ~b.rawValue);
    }
    friend constexpr bool operator==(EngineChange, EngineChange) = default;
};

// The handle of one observer registration. Tokens of one engine count up
// from 1 and are never reused.
struct ObserverToken {
    std::int64_t rawValue = 0;

    friend constexpr auto operator<=>(ObserverToken, ObserverToken) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineChange> {
    std::size_t operator()(vexmoor::EngineChange c) const noexcept { return std::hash<std::int64_t>{}(c.rawValue); }
};

template <>
struct std::hash<vexmoor::ObserverToken> {
    std::size_t operator()(vexmoor::ObserverToken t) const noexcept { return std::hash<std::int64_t>{}(t.rawValue); }
};
