/*
 * Builds the log text for each PersistenceError case, and a hash that agrees with its equality.
 * The constructor fixes what() once from the case through describe, so the message always matches
 * the payload the error carries.
 */
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <cstring>

namespace vexmoor {
namespace {

std::string describe(const PersistenceError::Case& value) {
    // One branch per alternative of Case; std::visit needs a callable for each, so a new case
    // without a branch here fails to compile.
    return std::visit(Overloaded{
                          [](const PersistenceError::ReadOnly& c) { return "read-only: " + c.path; },
                          [](const PersistenceError::NewerSchema& c) {
                              return "schema " + std::to_string(c.found) + " is newer than the supported schema " +
                                     std::to_string(c.supported);
                          },
                          [](const PersistenceError::IO& c) {
                              // strerror gives the system's wording for the number, and the number
                              // itself follows in brackets, so both reach the log.
                              return c.operation + " failed for " + c.path + ": " + std::strerror(c.errorNumber) +
                                     " (errno " + std::to_string(c.errorNumber) + ")";
                          },
                          [](const PersistenceError::InvalidName& c) {
                              return "not a valid " + c.role + " for a file name: \"" + c.value + "\"";
                          },
                      },
                      value);
}

}  // namespace

// describe runs before value_ is moved in, while the case is still intact.
PersistenceError::PersistenceError(Case value) : std::runtime_error(describe(value)), value_(std::move(value)) {}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::PersistenceError>::operator()(const vexmoor::PersistenceError& error) const noexcept {
    using vexmoor::hashAppend;
    // Seeding with the case index separates cases. The fields hashed below are the same ones each
    // case's defaulted operator== compares, so equal errors hash alike.
    std::size_t seed = error.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const vexmoor::PersistenceError::ReadOnly& c) { hashAppend(seed, c.path); },
                   [&](const vexmoor::PersistenceError::NewerSchema& c) {
                       hashAppend(seed, c.found);
                       hashAppend(seed, c.supported);
                   },
                   [&](const vexmoor::PersistenceError::IO& c) {
                       hashAppend(seed, c.operation);
                       hashAppend(seed, c.path);
                       hashAppend(seed, c.errorNumber);
                   },
                   [&](const vexmoor::PersistenceError::InvalidName& c) {
                       hashAppend(seed, c.role);
                       hashAppend(seed, c.value);
                   },
               },
               error.value());
    return seed;
}
