#include "PaletteServices/X11/linux/X11Support.hpp"

#include "PaletteServices/System/Log.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace vexmoor {

// The open traps, for the error handler to find the one an error belongs to.
struct X11ErrorRouting {
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<X11ErrorTrap*>& traps() {
        static std::vector<X11ErrorTrap*> instance;
        return instance;
    }

    static int handleError(Display* display, XErrorEvent* error) {
        {
            std::lock_guard lock(mutex());
            // A trap holds the display's lock from its first request on, so
            // every error with a later serial on that display is its own.
            for (X11ErrorTrap* trap : traps()) {
                if (trap->display_ == display && error->serial >= trap->firstSerial_) {
                    if (trap->errorCode_ == Success) trap->errorCode_ = error->error_code;
                    return 0;
                }
            }
        }
        Log("x11").error("x11 error " + std::to_string(error->error_code) + " for request " +
                         std::to_string(error->request_code) + "." + std::to_string(error->minor_code));
        return 0;
    }

    // Printing stays quiet here: the exit handler of the connection reports
    // the loss and keeps the process alive.
    static int handleIOError(Display*) { return 0; }
};

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
    installX11ErrorHandlers();
    XLockDisplay(display_);
    firstSerial_ = NextRequest(display_);
    std::lock_guard lock(X11ErrorRouting::mutex());
    X11ErrorRouting::traps().push_back(this);
}

X11ErrorTrap::~X11ErrorTrap() {
    {
        std::lock_guard lock(X11ErrorRouting::mutex());
        auto& traps = X11ErrorRouting::traps();
        traps.erase(std::remove(traps.begin(), traps.end(), this), traps.end());
    }
    XUnlockDisplay(display_);
}

int X11ErrorTrap::sync() {
    XSync(display_, False);
    std::lock_guard lock(X11ErrorRouting::mutex());
    return errorCode_;
}

void installX11ErrorHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before any other Xlib call: the window bounds are read on a worker.
        XInitThreads();
        XSetErrorHandler(&X11ErrorRouting::handleError);
        XSetIOErrorHandler(&X11ErrorRouting::handleIOError);
    });
}

std::optional<std::vector<unsigned long>> readProperty32(Display* display, Window window, Atom property, Atom type,
                                                         std::size_t maxItems) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, static_cast<long>(maxItems), False, type,
                                          &actualType, &actualFormat, &count, &remaining, &data);
    std::optional<std::vector<unsigned long>> items;
    if (status == Success && data && actualType == type && actualFormat == 32) {
        // Xlib hands 32-bit items over as longs, whatever the size of long.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.emplace(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

}  // namespace vexmoor
