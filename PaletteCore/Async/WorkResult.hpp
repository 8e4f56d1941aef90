#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace vexmoor {

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

}  // namespace detail

// What work done on one thread hands to another: its value, or the error
// it threw as an ErrorValue, which get() throws afresh on the reading
// thread.
template <class T>
class WorkResult {
public:
    template <class... A>
    explicit WorkResult(std::in_place_t, A&&... value) : result_(std::in_place_index<0>, std::forward<A>(value)...) {}
    explicit WorkResult(ErrorValue error) : result_(std::in_place_index<1>, std::move(error)) {}

    // Runs `work` on the calling thread and keeps what it gives or throws.
    template <class F>
    static WorkResult of(F&& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return WorkResult(std::in_place);
            } else {
                return WorkResult(std::in_place, work());
            }
        } catch (...) {
            return WorkResult(ErrorValue::current());
        }
    }

    bool hasValue() const noexcept { return result_.index() == 0; }

    // A copy of the value, or the error thrown.
    T get() const& {
        if (const auto* error = std::get_if<1>(&result_)) error->raise();
        if constexpr (!std::is_void_v<T>) return std::get<0>(result_);
    }
    // The value itself, or the error thrown.
    T get() && {
        if (const auto* error = std::get_if<1>(&result_)) error->raise();
        if constexpr (!std::is_void_v<T>) return std::move(std::get<0>(result_));
    }

private:
    std::variant<detail::Stored<T>, ErrorValue> result_;
};

}  // namespace vexmoor
