#include "PaletteServices/Cubase/SystemWorkspace.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/ProcessInfo.hpp"
#include "PaletteServices/Files/FolderEventStream.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "PaletteServices/X11/linux/X11Support.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
namespace Format = AppAnnouncementFormat;

// The whole of a small file in `dir` that is a regular file of ours, or
// nothing. Links are not followed and a FIFO does not block the reader.
std::optional<std::string> readOwnFile(int dir, const char* name, std::size_t limit) {
    FileDescriptor fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) return std::nullopt;
    auto contents = fileio::readBoundedFile(fd.get(), limit);
    if (contents.errorNumber != 0) return std::nullopt;
    return std::move(contents.data);
}

// Through syscall(2): glibc 2.36 declares pidfd_open without C linkage.
int openPidfd(std::int32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool hasExited(int pidfd) {
    pollfd entry{.fd = pidfd, .events = POLLIN, .revents = 0};
    return ::poll(&entry, 1, 0) > 0;
}

// One announced host whose process runs now.
struct Found {
    RunningApplication application;
    std::uint64_t startTime = 0;
    FileDescriptor pidfd;
};

}  // namespace

struct SystemWorkspace::State : std::enable_shared_from_this<State> {
    struct Entry {
        Observer observer;
        bool active = true;
    };
    struct Host {
        RunningApplication application;
        std::uint64_t startTime = 0;
        FileDescriptor pidfd;
        FdWatch watch;  // declared after the descriptor: it goes first
    };

    Executor& executor;
    std::shared_ptr<X11Connection> x11;
    std::optional<fs::path> folder;
    std::string folderProblem;
    std::vector<std::shared_ptr<Entry>> entries;
    std::map<std::int32_t, Host> hosts;  // while observed
    std::unique_ptr<FolderEventStream> stream;
    X11Connection::Subscription x11Events;

    State(Executor& e, std::shared_ptr<X11Connection> x, std::optional<fs::path> f)
        : executor(e), x11(std::move(x)), folder(std::move(f)) {
        if (!folder) folderProblem = "XDG_RUNTIME_DIR is not set";
    }

    bool observing() const { return !entries.empty(); }

    // The folder, made and checked again on every use.
    FileDescriptor openFolder() {
        if (!folder) return {};
        try {
            AnnouncementFolder::prepare(*folder);
        } catch (const AnnouncementError& error) {
            folderProblem = error.what();
            return {};
        }
        folderProblem.clear();
        return FileDescriptor(::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    // Removes a file left by a process that is gone, unless a new process
    // with the same pid has written it meanwhile.
    static void removeLeftover(int dir, const std::string& name, std::uint64_t startTime) {
        const auto text = readOwnFile(dir, name.c_str(), Format::maxFileSize);
        const auto announcement = text ? Format::decode(*text) : std::nullopt;
        if (!announcement || announcement->startTime == startTime) ::unlinkat(dir, name.c_str(), 0);
    }

    std::optional<Found> check(int dir, const std::string& name, std::int32_t pid) {
        const auto text = readOwnFile(dir, name.c_str(), Format::maxFileSize);
        if (!text) return std::nullopt;
        const auto announcement = Format::decode(*text);
        if (!announcement) return std::nullopt;
        // The pidfd first: what is checked below is then the very process
        // it names, unless it has exited by the end.
        FileDescriptor pidfd(openPidfd(pid));
        if (!pidfd) {
            if (errno == ESRCH) removeLeftover(dir, name, announcement->startTime);
            return std::nullopt;
        }
        if (ProcessInfo::owner(pid) != ::geteuid()) return std::nullopt;
        if (ProcessInfo::startTime(pid) != announcement->startTime || hasExited(pidfd.get())) {
            removeLeftover(dir, name, announcement->startTime);
            return std::nullopt;
        }
        return Found{
            .application =
                {
                    .pid = pid,
                    .bundleIdentifier = announcement->bundleIdentifier,
                    .shortVersion = announcement->shortVersion,
                    .bundleURL =
                        announcement->bundlePath ? std::optional<fs::path>(*announcement->bundlePath) : std::nullopt,
                    .architecture = ProcessInfo::executableArchitecture(pid).value_or(
                        announcement->architecture.value_or(CubaseArchitecture::unknown)),
                },
            .startTime = announcement->startTime,
            .pidfd = std::move(pidfd),
        };
    }

    std::vector<Found> scan() {
        std::vector<Found> found;
        FileDescriptor dir = openFolder();
        if (!dir) return found;
        // The listing owns a copy of the descriptor, closed with it.
        const int listing = ::dup(dir.get());
        DIR* stream = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!stream) {
            if (listing >= 0) ::close(listing);
            return found;
        }
        std::vector<std::pair<std::string, std::int32_t>> names;
        while (const dirent* entry = ::readdir(stream))
            if (auto pid = Format::pidFromFileName(entry->d_name)) names.emplace_back(entry->d_name, *pid);
        ::closedir(stream);
        for (const auto& [name, pid] : names)
            if (auto host = check(dir.get(), name, pid)) found.push_back(std::move(*host));
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return std::pair(a.startTime, a.application.pid) < std::pair(b.startTime, b.application.pid);
        });
        return found;
    }

    void watchHost(Found found) {
        const std::int32_t pid = found.application.pid;
        auto& host = hosts[pid];
        host.watch.remove();
        host.application = std::move(found.application);
        host.startTime = found.startTime;
        host.pidfd = std::move(found.pidfd);
        host.watch = executor.watch(host.pidfd.get(), FdEvent::readable, [weak = weak_from_this(), pid] {
            if (auto self = weak.lock()) self->hostExited(pid);
        });
    }

    // Brings the watched hosts in line with the folder; the notices go out
    // once the state is settled, since an observer may ask again.
    void reconcile(std::vector<Found> found, bool notify) {
        std::vector<RunningApplication> launched;
        std::vector<RunningApplication> terminated;
        std::map<std::int32_t, std::uint64_t> present;
        for (const auto& f : found) present.emplace(f.application.pid, f.startTime);
        for (auto it = hosts.begin(); it != hosts.end();) {
            const auto now = present.find(it->first);
            if (now != present.end() && now->second == it->second.startTime) {
                ++it;
                continue;
            }
            terminated.push_back(it->second.application);
            it = hosts.erase(it);
        }
        for (auto& f : found) {
            if (hosts.contains(f.application.pid)) continue;
            launched.push_back(f.application);
            watchHost(std::move(f));
        }
        if (!notify) return;
        for (const auto& application : terminated) deliver([&](Entry& e) { e.observer.terminated(application); });
        for (const auto& application : launched) deliver([&](Entry& e) { e.observer.launched(application); });
    }

    void hostExited(std::int32_t pid) {
        const auto it = hosts.find(pid);
        if (it == hosts.end()) return;
        const RunningApplication application = it->second.application;
        const std::uint64_t startTime = it->second.startTime;
        hosts.erase(it);
        if (FileDescriptor dir = openFolder()) removeLeftover(dir.get(), Format::fileName(pid), startTime);
        deliver([&](Entry& e) { e.observer.terminated(application); });
    }

    void folderChanged(const std::vector<FolderEventStream::Event>& events) {
        bool hostsChanged = false;
        bool frontmostChanged = false;
        for (const auto& event : events) {
            const auto name = fs::path(event.path).filename().string();
            hostsChanged |= event.mustRescan || Format::pidFromFileName(name).has_value();
            frontmostChanged |= event.mustRescan || name == Format::frontmostFileName;
        }
        if (hostsChanged) reconcile(scan(), true);
        if (frontmostChanged) activated();
    }

    void activated() {
        const auto pid = frontmostPID();
        deliver([&](Entry& e) { e.observer.activated(pid); });
    }

    // Outer nothing: no window manager keeps an active window.
    std::optional<std::optional<std::int32_t>> activeWindowPID() {
        Display* display = x11 ? x11->display() : nullptr;
        if (!display) return std::nullopt;
        const Atom activeWindow = x11->atom("_NET_ACTIVE_WINDOW");
        const Atom owner = x11->atom("_NET_WM_PID");
        std::optional<std::optional<std::int32_t>> answer;
        {
            X11ErrorTrap trap(display);
            const auto active = readProperty32(display, x11->rootWindow(), activeWindow, XA_WINDOW, 1);
            if (active) {
                answer.emplace();
                if (!active->empty() && active->front() != None) {
                    const auto pids = readProperty32(display, active->front(), owner, XA_CARDINAL);
                    if (pids && !pids->empty() && pids->front() > 0 &&
                        pids->front() <= static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max()))
                        *answer = static_cast<std::int32_t>(pids->front());
                }
            }
        }
        x11->dispatchSoon();
        return answer;
    }

    std::optional<std::int32_t> frontmostPID() {
        if (auto fromWindow = activeWindowPID()) return *fromWindow;
        FileDescriptor dir = openFolder();
        if (!dir) return std::nullopt;
        const auto text =
            readOwnFile(dir.get(), std::string(Format::frontmostFileName).c_str(), Format::maxFrontmostFileSize);
        return text ? Format::frontmostPID(*text) : std::nullopt;
    }

    void startObserving() {
        if (folder) {
            // The folder must exist before it can be watched.
            openFolder();
            stream = std::make_unique<FolderEventStream>(
                executor, *folder, 1, [weak = weak_from_this()](std::vector<FolderEventStream::Event> events) {
                    if (auto self = weak.lock()) self->folderChanged(events);
                });
            stream->start();
        }
        if (x11 && x11->isAvailable()) {
            x11->selectRootInput(PropertyChangeMask);
            const unsigned long activeWindow = x11->atom("_NET_ACTIVE_WINDOW");
            x11Events = x11->subscribe([weak = weak_from_this(), activeWindow](const XEvent& event) {
                if (event.type != PropertyNotify || event.xproperty.atom != activeWindow) return;
                if (auto self = weak.lock()) self->activated();
            });
        }
        reconcile(scan(), false);
    }

    void stopObserving() {
        stream.reset();
        x11Events.end();
        hosts.clear();
    }

    template <class F>
    void deliver(F&& notify) {
        const auto current = entries;  // an observer may end its observation
        for (const auto& entry : current)
            if (entry->active) notify(*entry);
    }
};

SystemWorkspace::SystemWorkspace(Executor& executor, std::shared_ptr<X11Connection> x11,
                                 std::optional<std::filesystem::path> folder)
    : state_(std::make_shared<State>(executor, std::move(x11), std::move(folder))) {}

SystemWorkspace::~SystemWorkspace() { state_->stopObserving(); }

std::vector<RunningApplication> SystemWorkspace::runningApplications() {
    std::vector<RunningApplication> applications;
    for (auto& found : state_->scan()) applications.push_back(std::move(found.application));
    return applications;
}

std::optional<std::int32_t> SystemWorkspace::frontmostApplicationPID() { return state_->frontmostPID(); }

Workspace::Observation SystemWorkspace::observe(Observer observer) {
    auto entry = std::make_shared<State::Entry>(State::Entry{std::move(observer)});
    const bool first = !state_->observing();
    state_->entries.push_back(entry);
    if (first) state_->startObserving();
    return Observation([weak = std::weak_ptr<State>(state_), entry] {
        entry->active = false;
        auto state = weak.lock();
        if (!state) return;
        std::erase(state->entries, entry);
        if (!state->observing()) state->stopObserving();
    });
}

std::string SystemWorkspace::status() const {
    const auto& s = *state_;
    std::string text =
        s.folderProblem.empty() ? "hosts announced in " + s.folder->string() : "no hosts seen: " + s.folderProblem;
    const bool window = s.x11 && s.x11->isAvailable();
    return text + (window ? "; front-most from the active window, else the frontmost file"
                          : "; front-most from the frontmost file (no X display)");
}

}  // namespace vexmoor
