#pragma once

// Xlib helpers shared by the X11 backends. Only backend sources include
// this: it brings in Xlib and its macros.

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vexmoor {

// Catches the X errors caused by the requests made while it lives, so that
// an error is an answer (BadAccess for a grab another client holds,
// BadWindow for a window that just went) instead of the end of the process.
// It holds the display's lock, so no other thread's requests interleave
// with its own. Any thread.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request made so far, then
    // gives the first error code since the trap began (Success for none).
    int sync();

private:
    friend struct X11ErrorRouting;
    Display* display_;
    unsigned long firstSerial_;
    int errorCode_ = Success;
};

// Replaces Xlib's process-wide error handlers, which print and exit, by
// ones that hand errors to the trap that made the request and otherwise
// log them. Idempotent; X11Connection::open calls it.
void installX11ErrorHandlers();

// The 32-bit items of a window property of the given type, at most
// `maxItems`; none when the window or the property is missing or has
// another type or format. Make the request inside a trap.
std::optional<std::vector<unsigned long>> readProperty32(Display* display, Window window, Atom property, Atom type,
                                                         std::size_t maxItems = 1);

}  // namespace vexmoor
