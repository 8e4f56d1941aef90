#pragma once

#include <chrono>
#include <string_view>

namespace vexmoor {

class UnixSocketPlace;

// Whether another copy of the app already runs. Linux keeps no list of
// running applications by bundle identifier, so the control socket answers:
// with the instance lock the app holds, it is the one sign of a live copy.
namespace SingleInstance {

// How long the probe waits for a listener that does not take connections.
inline constexpr std::chrono::milliseconds probeTimeout{500};

// True when something listens on `socketPath`. Only a refused connection or
// a missing socket file means nobody is there: a listener that does not
// answer in time is alive but busy, and any other failure to connect
// counts as someone there too. An unusable path, or no socket to probe
// with, answers false. Any path length (UnixSocketPlace). Never throws;
// blocks at most `probeTimeout`.
bool isAnotherInstanceRunning(std::string_view socketPath);
// The same probe of a place already open: a server's own socket file.
bool isAnotherInstanceRunning(const UnixSocketPlace& place);

}  // namespace SingleInstance

}  // namespace vexmoor
