#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vexmoor {

// An error handed from the thread that caught it to another thread, as a
// value. An exception object stays with the thread that threw it: the
// catching thread takes a copy here, and the receiving thread throws a copy
// of its own with raise(), so no thread reads an object that another may
// be releasing. (The C++ runtime counts the holders of an exception, and
// the standard errors those of the message their copies share, out of a
// race detector's sight.) Copies of one ErrorValue share the one error
// they hold, which nobody changes.
class ErrorValue {
public:
    // The exception being handled, on the thread that caught it: call it in
    // a catch block. The layers' typed errors (those deriving from
    // Transferable) keep their type and payload, and so do the standard
    // library's errors of <stdexcept> and <system_error>, its filesystem
    // errors and std::bad_alloc (a type derived from one of those becomes
    // that one); any other exception becomes a std::runtime_error with its
    // what().
    static ErrorValue current();
    template <class E>
    static ErrorValue of(const E& error);

    // Throws a copy of the error made on the calling thread; never returns.
    void raise() const;

private:
    struct Held {
        virtual ~Held() = default;
        [[noreturn]] virtual void raise() const = 0;
    };
    template <class E>
    struct HeldError;

    explicit ErrorValue(std::shared_ptr<const Held> held) : held_(std::move(held)) {}

    std::shared_ptr<const Held> held_;
};

// The side of a typed error that ErrorValue::current() asks for its copy.
class TransferableError {
public:
    virtual ErrorValue errorValue() const = 0;

protected:
    ~TransferableError() = default;
};

// The base that lets an error cross threads as itself, with its type and
// payload: `class CatalogError : public std::runtime_error, public
// Transferable<CatalogError>`. Its copies must own everything they hold.
template <class Self>
class Transferable : public TransferableError {
public:
    ErrorValue errorValue() const override { return ErrorValue::of(static_cast<const Self&>(*this)); }
};

namespace detail {

// The argument a filesystem error was made with, without the reason the
// standard library added to it.
std::string filesystemErrorArgument(const std::filesystem::filesystem_error& error);

// A copy of `error` that shares nothing with it.
template <class E>
E ownCopy(const E& error) {
    if constexpr (std::is_base_of_v<std::filesystem::filesystem_error, E>) {
        // Its copies share one block of text and paths: made anew instead.
        // (An empty path that was given loses its "[]" in the text.)
        const auto argument = filesystemErrorArgument(error);
        if (!error.path2().empty()) return E(argument, error.path1(), error.path2(), error.code());
        if (!error.path1().empty()) return E(argument, error.path1(), error.code());
        return E(argument, error.code());
    } else {
        E copy(error);
        // The message of a standard error is shared between copies.
        if constexpr (std::is_base_of_v<std::runtime_error, E>)
            static_cast<std::runtime_error&>(copy) = std::runtime_error(std::string(error.what()));
        else if constexpr (std::is_base_of_v<std::logic_error, E>)
            static_cast<std::logic_error&>(copy) = std::logic_error(std::string(error.what()));
        return copy;
    }
}

}  // namespace detail

template <class E>
struct ErrorValue::HeldError final : Held {
    explicit HeldError(const E& error) : held(detail::ownCopy(error)) {}
    [[noreturn]] void raise() const override { throw detail::ownCopy(held); }

    E held;
};

template <class E>
ErrorValue ErrorValue::of(const E& error) {
    static_assert(std::is_base_of_v<std::exception, E>, "an error value holds a standard exception");
    return ErrorValue(std::make_shared<const HeldError<E>>(error));
}

}  // namespace vexmoor
