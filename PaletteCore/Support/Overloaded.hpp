#pragma once

namespace vexmoor {

// A visitor for std::visit made of lambdas, one per alternative.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// Spelled out: clang 14 does not deduce template arguments of aggregates.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace vexmoor
