#include "PaletteServices/Cubase/CubaseMonitorChange.hpp"

#include <ostream>

namespace vexmoor {

std::string describe(const CubaseMonitorChange& change) {
    std::string name;
    switch (change.kind) {
        case CubaseMonitorChange::Kind::launched:
            name = "launched";
            break;
        case CubaseMonitorChange::Kind::terminated:
            name = "terminated";
            break;
        case CubaseMonitorChange::Kind::frontmostChanged:
            name = "frontmostChanged";
            break;
    }
    return name + "(" + (change.instance ? describe(*change.instance) : "nil") + ")";
}

std::ostream& operator<<(std::ostream& out, const CubaseMonitorChange& change) { return out << describe(change); }

}  // namespace vexmoor
