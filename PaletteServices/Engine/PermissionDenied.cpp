/*
 * Decides whether an exception means a permission refusal by checking its error number for EPERM
 * or EACCES. It looks into a PersistenceError's IO case or a std::system_error; an exception_ptr
 * is rethrown so the same test can be applied.
 */
#include "PaletteServices/Engine/PermissionDenied.hpp"

#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <cerrno>
#include <system_error>

namespace vexmoor {
namespace {

bool isRefusal(int errorNumber) { return errorNumber == EPERM || errorNumber == EACCES; }

}  // namespace

bool isPermissionDenied(const std::exception& error) {
    if (const auto* persistence = dynamic_cast<const PersistenceError*>(&error)) {
        const auto* io = persistence->as<PersistenceError::IO>();
        return io && isRefusal(io->errorNumber);
    }
    // Values in other categories are not compared, because the same number can mean something else
    // there.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return system->code().category() == std::generic_category() ||
                       system->code().category() == std::system_category()
                   ? isRefusal(system->code().value())
                   : false;
    return false;
}

bool isPermissionDenied(const std::exception_ptr& error) {
    if (!error) return false;
    // Rethrowing is the way to reach the stored exception; anything not derived from
    // std::exception counts as no refusal.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isPermissionDenied(e);
    } catch (...) {
        return false;
    }
}

}  // namespace vexmoor
