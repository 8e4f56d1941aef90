/*
 * Runs a host simulator as a child process, can announce it as a running host in a folder, and
 * relays MIDI between the app's bridge socket and the simulator on a pump thread. The constructor
 * writes the scenario file, starts the simulator, writes the announcement and frontmost file, and
 * then starts the pump. quit stops the pump before it destroys the simulator. The pump and the
 * caller's thread share records_ and controls_ under mutex_, and the atomic stopping_ ends the
 * pump's loop. Simulator lines that start with '#' become records, and every other line is a hex
 * frame meant for the bridge.
 */
#include "kit/SimulatedCubase.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/CubaseMonitor.hpp"
#include "PaletteServices/Cubase/ProcessInfo.hpp"
#include "PaletteServices/Cubase/SystemWorkspace.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/HostSimulator.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vexmoor::test {

namespace fs = std::filesystem;

SimulatedCubase::SimulatedCubase(Options options) : options_(std::move(options)) {
    // The scenario is written to a file in the fixture's own temporary folder, and the simulator
    // is given that path.
    const fs::path scenario = dir_ / "scenario.json";
    std::ofstream(scenario) << options_.scenario.dump();
    simulator_ = std::make_unique<HostSimulator>(
        options_.node,
        HostSimulator::Options{.script = options_.script, .scenario = scenario, .idleMs = options_.idleMs});
    pid_ = simulator_->pid();
    if (options_.announcements) {
        // The start time is read from the simulator's pid. An empty value means the process is
        // already gone, so the constructor throws before announcing anything.
        const auto started = ProcessInfo::startTime(pid_);
        if (!started) throw std::runtime_error("the host simulator ended at once");
        AnnouncementFolder::prepare(*options_.announcements);
        // The announcement is named after the pid and written atomically with mode 0600. The
        // frontmost file then names that same pid.
        AtomicFile::write(AppAnnouncementFormat::encode({.bundleIdentifier = options_.bundleIdentifier,
                                                         .shortVersion = options_.version,
                                                         .startTime = *started}),
                          *options_.announcements / AppAnnouncementFormat::fileName(pid_), 0600);
        writeFrontmostFile(*options_.announcements, pid_);
    }
    // The pump starts last because it reads simulator_ and options_, which must be set by then.
    pump_ = std::thread([this] { pump(); });
}

SimulatedCubase::~SimulatedCubase() { quit(); }

void SimulatedCubase::quit() {
    // stopping_ is set before the join so the loop ends at its next check. The simulator is reset
    // only after the join, because the pump calls it. A second call finds the thread unjoinable
    // and the pointer already empty.
    stopping_ = true;
    if (pump_.joinable()) pump_.join();
    simulator_.reset();
}

void SimulatedCubase::control(std::string line) {
    std::lock_guard lock(mutex_);
    // The pump sends queued lines on its next turn, after that turn's frames from the socket.
    controls_.push_back(std::move(line));
}

std::vector<Json> SimulatedCubase::records(std::string_view event) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> found;
    for (const Json& record : records_)
        if (record.value("event", "") == event) found.push_back(record);
    return found;
}

std::string SimulatedCubase::describe() const {
    std::lock_guard lock(mutex_);
    std::string all;
    // Each record's dump is cut to its first 400 characters.
    for (const Json& record : records_) all += record.dump().substr(0, 400) + "\n";
    return all;
}

// Frames between the bridge's socket and the simulator's hex lines; the
// records kept.
void SimulatedCubase::pump() {
    FileDescriptor socket;
    std::vector<std::uint8_t> frame;
    std::deque<std::string> toBridge;
    while (!stopping_) {
        // The engine makes new ports whenever it opens them again.
        if (!socket) {
            // Any path length: the bridge binds a long one through its folder.
            try {
                // Each attempt makes a fresh socket and waits up to 100 ms to connect. On failure
                // the candidate is dropped and the next turn tries again. Clearing frame keeps a
                // partial frame from an earlier connection out of the new one.
                FileDescriptor candidate = UnixSocket::makeStreamSocket();
                UnixSocket::connect(candidate, options_.bridgeSocket.string(), std::chrono::milliseconds(100));
                socket = std::move(candidate);
                frame.clear();
            } catch (const CLISocketError&) {
            }
        }
        if (socket) {
            pollfd readable{.fd = socket.get(), .events = POLLIN, .revents = 0};
            // The 1 ms wait lets every turn still reach the control lines and the simulator's
            // output.
            if (::poll(&readable, 1, 1) > 0) {
                std::uint8_t buffer[4096];
                const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
                // End of stream or an error drops the socket, and the next turn reconnects.
                if (count <= 0) {
                    socket.reset();
                    continue;
                }
                for (ssize_t i = 0; i < count; ++i) {
                    frame.push_back(buffer[i]);
                    // A frame ends at byte 0xF7 and is sent as one line with two uppercase hex
                    // digits per byte. For example, the bytes F0 01 F7 become "F001F7".
                    if (buffer[i] != 0xF7) continue;
                    std::string hex;
                    for (std::uint8_t byte : frame) {
                        char two[3];
                        std::snprintf(two, sizeof two, "%02X", byte);
                        hex += two;
                    }
                    simulator_->sendLine(hex);
                    frame.clear();
                }
            }
        } else {
            // Without a connection, each turn sleeps 2 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::vector<std::string> controls;
        {
            std::lock_guard lock(mutex_);
            // The queue is swapped out under the lock, so sendLine runs without holding mutex_.
            controls.swap(controls_);
        }
        for (const std::string& line : controls) simulator_->sendLine(line);
        // Reads every line the simulator has ready, waiting at most 1 ms for each. A line starting
        // with '#' is parsed as JSON after the '#'.
        while (const auto line = simulator_->readLine(std::chrono::milliseconds(1))) {
            if (line->empty()) continue;
            if (line->front() == '#') {
                std::lock_guard lock(mutex_);
                records_.push_back(Json::parse(line->substr(1)));
            } else {
                toBridge.push_back(*line);
            }
        }
        // Frames of the script wait for the app's ports.
        while (socket && !toBridge.empty()) {
            const std::string& line = toBridge.front();
            std::vector<std::uint8_t> bytes;
            // Each pair of digits becomes one byte, and a trailing odd digit is dropped. For
            // example, "F0017" gives F0 01.
            for (std::size_t i = 0; i + 1 < line.size(); i += 2)
                bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A failed send leaves the
                // rest of the frame unsent, and the frame is popped either way.
                const ssize_t count = ::send(socket.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) break;
                sent += static_cast<std::size_t>(count);
            }
            toBridge.pop_front();
        }
    }
}

namespace {

// The monitor reads the workspace for as long as it lives.
struct AnnouncedMonitor {
    // Members are built in declaration order, so workspace exists before monitor uses it and is
    // destroyed after it.
    explicit AnnouncedMonitor(Executor& main)
        : workspace(main, nullptr, AnnouncementFolder::defaultPath()), monitor(workspace) {}
    SystemWorkspace workspace;
    CubaseMonitor monitor;
};

}  // namespace

std::shared_ptr<CubaseMonitoring> announcedCubaseMonitor(Executor& main) {
    auto monitor = std::make_shared<AnnouncedMonitor>(main);
    // The aliasing constructor points at the monitor but shares ownership of the whole struct, so
    // the workspace lives as long as any copy.
    return std::shared_ptr<CubaseMonitoring>(monitor, &monitor->monitor);
}

}  // namespace vexmoor::test
