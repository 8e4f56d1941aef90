#pragma once

#include "PaletteServices/Cubase/CubaseInstance.hpp"

#include <iosfwd>
#include <optional>
#include <string>

namespace vexmoor {

// One change the Cubase monitor reports.
struct CubaseMonitorChange {
    enum class Kind {
        launched,          // a Cubase or Nuendo process was added to the list
        terminated,        // a listed process ended and was removed
        frontmostChanged,  // the front-most Cubase changed; no instance when none is front-most any more
    };

    Kind kind = Kind::launched;
    // Always present for launched and terminated.
    std::optional<CubaseInstance> instance;

    static CubaseMonitorChange launched(CubaseInstance instance) { return {Kind::launched, std::move(instance)}; }
    static CubaseMonitorChange terminated(CubaseInstance instance) { return {Kind::terminated, std::move(instance)}; }
    static CubaseMonitorChange frontmostChanged(std::optional<CubaseInstance> instance) {
        return {Kind::frontmostChanged, std::move(instance)};
    }

    friend bool operator==(const CubaseMonitorChange&, const CubaseMonitorChange&) = default;
};

// "launched(Cubase 14 (pid 42))", "frontmostChanged(nil)".
std::string describe(const CubaseMonitorChange& change);
std::ostream& operator<<(std::ostream& out, const CubaseMonitorChange& change);

}  // namespace vexmoor
