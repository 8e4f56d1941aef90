#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteServices/Accessibility/AXElement.hpp"

#include <stdexcept>
#include <utility>
#include <variant>

namespace vexmoor {

// The three statuses that end a walk at once: no permission, no answer,
// element gone. Any other failure only means "no such value here".
bool isFatal(AXError status);

// A read that failed, with the status that made it fail; a value that is
// missing or of the wrong kind is reported as noValue. Prints as
// AXReadError(code: -25212).
class AXReadError : public std::runtime_error, public Transferable<AXReadError> {
public:
    explicit AXReadError(AXError code);

    AXError code() const { return code_; }

    friend bool operator==(const AXReadError& a, const AXReadError& b) { return a.code_ == b.code_; }

private:
    AXError code_;
};

// What a failed status means to the user: the element is gone, the
// permission is missing, or anything else.
enum class AXFailureKind { unknown, invalidElement, notTrusted };

template <>
struct EnumTraits<AXFailureKind> {
    static constexpr std::string_view typeName = "AXFailureKind";
    static constexpr EnumCase<AXFailureKind> cases[] = {
        {AXFailureKind::unknown, "unknown"},
        {AXFailureKind::invalidElement, "invalidElement"},
        {AXFailureKind::notTrusted, "notTrusted"},
    };
};

AXFailureKind axFailureKind(AXError status);

// A read's value or the error that stopped it.
template <class T>
class AXResult {
public:
    AXResult(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    AXResult(AXReadError error) : storage_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return storage_.index() == 0; }
    const T& value() const& { return std::get<0>(storage_); }
    T&& value() && { return std::get<0>(std::move(storage_)); }
    const AXReadError& error() const { return std::get<1>(storage_); }
    // The failure's status; success for a value.
    AXError code() const { return ok() ? AXError::success : error().code(); }

private:
    std::variant<T, AXReadError> storage_;
};

}  // namespace vexmoor
