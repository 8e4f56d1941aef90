#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <stdexcept>

namespace vexmoor {

// Thrown at an await of a task whose stop token was requested: by a sleep,
// by an await of a SharedTask, by checkCancellation(), and to every awaiter
// of a cancelled SharedTask. It unwinds the work like any exception, so
// what the work holds is released on the way out.
class TaskCancelled : public std::runtime_error, public Transferable<TaskCancelled> {
public:
    TaskCancelled() : std::runtime_error("cancelled") {}
};

// Thrown to the awaiters of a CompletionSource whose last copy went away
// without completing it: the answer can no longer come.
class BrokenPromise : public std::logic_error, public Transferable<BrokenPromise> {
public:
    BrokenPromise() : std::logic_error("broken promise: the completion source went away without an answer") {}
};

}  // namespace vexmoor
