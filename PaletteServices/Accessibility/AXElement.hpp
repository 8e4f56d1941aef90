#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// An Accessibility status as the system reports it. Only the statuses this
// program looks at are named; any other value may come and is kept as is.
enum class AXError : std::int32_t {
    success = 0,
    invalidUIElement = -25202,  // the element no longer exists
    cannotComplete = -25204,    // the application did not answer in time
    attributeUnsupported = -25205,
    apiDisabled = -25211,  // this program is not trusted for Accessibility
    noValue = -25212,
};

// One element of another application's interface: a handle to what the
// backend made. Copies are the same handle; two handles are equal when the
// backend says they denote the same element.
class AXElement {
public:
    // For backends: `identity` is the backend's own name for the element.
    explicit AXElement(std::uint64_t identity) : body_(std::make_shared<Body>(identity)) {}

    std::uint64_t identity() const { return body_->identity; }

    // How long a message to the element may take before it fails with
    // cannotComplete; 0 is the system's default. Kept by the handle and its
    // copies, as the system keeps it per element object.
    void setMessagingTimeout(float seconds) const { body_->timeout.store(seconds); }
    float messagingTimeout() const { return body_->timeout.load(); }

    friend bool operator==(const AXElement& a, const AXElement& b) { return a.identity() == b.identity(); }

private:
    struct Body {
        explicit Body(std::uint64_t identity) : identity(identity) {}
        const std::uint64_t identity;
        std::atomic<float> timeout{0};
    };
    std::shared_ptr<Body> body_;
};

struct AXSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const AXSize&, const AXSize&) = default;
};

// A value of a kind no reader takes (a number, a point, a range).
struct AXOtherValue {
    std::string kind;
    friend bool operator==(const AXOtherValue&, const AXOtherValue&) = default;
};

// An attribute's value as the Accessibility interface hands it over.
struct AXValue {
    std::variant<std::string, bool, AXElement, AXSize, std::vector<AXValue>, AXOtherValue> value;
};

// What one attribute copy answers: a status and, on success, the value
// (which may still be missing).
struct AXCopyResult {
    AXError status = AXError::success;
    std::optional<AXValue> value;
};

}  // namespace vexmoor
