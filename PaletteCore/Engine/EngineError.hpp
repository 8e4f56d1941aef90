#pragma once

#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace vexmoor {

// The engine's own failures, besides the shared error codes (PaletteError).
// `what()` is the case with its payload, for logs, such as tagInUse(5);
// `errorDescription()` is the localized text a user sees, and `fix()` the
// one-click solution offered beside it.
class EngineError : public std::runtime_error, public Transferable<EngineError> {
public:
    enum class Kind {
        languageNotSupported,
        scriptGeneration,
        pluginNotFound,
        tagInUse,
        scriptNotInstalledYet,
        noCatalog,
        cubaseNotRunning,
        transportRunning,
        transportUnknown,
        paletteVisible,
        accessibilityNotGranted,
        templateMissing,
        noInserts,
        invalidSysEx,
        notFound,
    };

    // Cubase's interface language, when it is known.
    static EngineError languageNotSupported(std::optional<std::string> code);
    static EngineError scriptGeneration(std::string detail);
    // A plug-in's name, or a label of its slot.
    static EngineError pluginNotFound(std::string name);
    static EngineError tagInUse(std::int64_t tag);
    static EngineError scriptNotInstalledYet() { return EngineError(Kind::scriptNotInstalledYet); }
    static EngineError noCatalog() { return EngineError(Kind::noCatalog); }
    static EngineError cubaseNotRunning() { return EngineError(Kind::cubaseNotRunning); }
    static EngineError transportRunning() { return EngineError(Kind::transportRunning); }
    static EngineError transportUnknown() { return EngineError(Kind::transportUnknown); }
    static EngineError paletteVisible() { return EngineError(Kind::paletteVisible); }
    static EngineError accessibilityNotGranted() { return EngineError(Kind::accessibilityNotGranted); }
    static EngineError templateMissing() { return EngineError(Kind::templateMissing); }
    static EngineError noInserts() { return EngineError(Kind::noInserts); }
    static EngineError invalidSysEx() { return EngineError(Kind::invalidSysEx); }
    static EngineError notFound() { return EngineError(Kind::notFound); }

    Kind kind() const noexcept { return kind_; }
    // The text payload: the language code (absent when unknown), the
    // generation failure or the plug-in; absent for the other cases.
    const std::optional<std::string>& text() const noexcept { return text_; }
    // The payload of tagInUse; 0 for the other cases.
    std::int64_t tag() const noexcept { return tag_; }

    std::string description() const { return what(); }
    std::string errorDescription() const;
    std::optional<EngineFix> fix() const;

    friend bool operator==(const EngineError& a, const EngineError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_ && a.tag_ == b.tag_;
    }

private:
    explicit EngineError(Kind kind, std::optional<std::string> text = std::nullopt, std::int64_t tag = 0);

    Kind kind_;
    std::optional<std::string> text_;
    std::int64_t tag_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineError> {
    std::size_t operator()(const vexmoor::EngineError& error) const noexcept {
        return vexmoor::hashFields(error.kind(), error.text(), error.tag());
    }
};
