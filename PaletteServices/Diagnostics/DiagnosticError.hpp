#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include <functional>
#include <stdexcept>

namespace vexmoor {

// What stops an Accessibility diagnostic. Prints as the case with its
// payload: notTrusted, menuBarUnavailable, menuItemNotFound(["Edit", "Undo"]).
class DiagnosticError : public std::runtime_error, public Transferable<DiagnosticError> {
public:
    enum class Kind { notTrusted, menuBarUnavailable, menuItemNotFound };

    static DiagnosticError notTrusted() { return DiagnosticError(Kind::notTrusted, {}); }
    static DiagnosticError menuBarUnavailable() { return DiagnosticError(Kind::menuBarUnavailable, {}); }
    // The menu path of the missing item.
    static DiagnosticError menuItemNotFound(MenuPath path) {
        return DiagnosticError(Kind::menuItemNotFound, std::move(path));
    }

    Kind kind() const noexcept { return kind_; }
    // The payload of menuItemNotFound; empty for the other cases.
    const MenuPath& path() const noexcept { return path_; }

    friend bool operator==(const DiagnosticError& a, const DiagnosticError& b) {
        return a.kind_ == b.kind_ && a.path_ == b.path_;
    }

private:
    DiagnosticError(Kind kind, MenuPath path);

    Kind kind_;
    MenuPath path_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::DiagnosticError> {
    std::size_t operator()(const vexmoor::DiagnosticError& error) const noexcept;
};
