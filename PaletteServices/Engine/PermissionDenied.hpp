#pragma once

#include <exception>

namespace vexmoor {

// Whether a failed file write means this process may not write there (the
// Documents folder refused to a terminal, say): EPERM or EACCES from the
// atomic writer (PersistenceError io) or from making the folders on the way
// (the platform's file error). A read-only file system or a full disk is
// another failure.
bool isPermissionDenied(const std::exception& error);
bool isPermissionDenied(const std::exception_ptr& error);

}  // namespace vexmoor
