/*
 * Builds the printed message of DiagnosticError from its kind and path, and hashes it over the
 * same two fields its equality compares.
 */
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/QuotedText.hpp"

namespace vexmoor {
namespace {

std::string describe(DiagnosticError::Kind kind, const MenuPath& path) {
    switch (kind) {
        case DiagnosticError::Kind::notTrusted:
            return "notTrusted";
        case DiagnosticError::Kind::menuBarUnavailable:
            return "menuBarUnavailable";
        case DiagnosticError::Kind::menuItemNotFound: {
            // Each element goes through quotedText and is joined with ", " inside brackets, giving
            // ["Edit", "Undo"] as the payload.
            std::string list = "[";
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (i > 0) list += ", ";
                list += quotedText(path[i]);
            }
            return CaseText("menuItemNotFound").raw({}, list + "]").str();
        }
    }
    return {};
}

}  // namespace

// The message is fixed at construction, so what() always matches the kind and path held.
DiagnosticError::DiagnosticError(Kind kind, MenuPath path)
    : std::runtime_error(describe(kind, path)), kind_(kind), path_(std::move(path)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::DiagnosticError>::operator()(const vexmoor::DiagnosticError& error) const noexcept {
    // Hashing kind and path keeps equal errors at equal hashes.
    return vexmoor::hashFields(error.kind(), error.path());
}
