#include "PaletteCore/Persistence/MappedFile.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace vexmoor {

namespace {

// The mappings whose bus errors the handler answers. Lock-free: the handler
// reads them whenever a fault comes.
struct Guard {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};  // whole pages
    std::atomic<bool> cut{false};
};
constexpr std::size_t guardCount = 64;
Guard guards[guardCount];
struct sigaction previousAction {};
std::uintptr_t pageSize = 4096;
std::mutex installing;

// A read past the end of a file that was cut short under its mapping. The
// rest of the mapping becomes zeros, so the read goes on; a fault anywhere
// else is left to what handled it before.
void onBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard& guard : guards) {
        const std::uintptr_t start = guard.start.load(std::memory_order_acquire);
        const std::size_t length = guard.length.load(std::memory_order_acquire);
        if (start == 0 || address < start || address - start >= length) continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        guard.cut.store(true, std::memory_order_release);
        return;
    }
    // Returning re-runs the read, which faults again under the old action.
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

// Whether the handler is in place; installed again when something
// replaced it since.
bool installHandler() {
    const std::lock_guard lock(installing);
    struct sigaction current {};
    if (::sigaction(SIGBUS, nullptr, &current) != 0) return false;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError) return true;
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    previousAction = current;
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
}

int takeGuard(void* data, std::size_t size) {
    for (std::size_t slot = 0; slot < guardCount; ++slot) {
        bool free = false;
        if (!guards[slot].taken.compare_exchange_strong(free, true)) continue;
        guards[slot].cut.store(false);
        guards[slot].length.store((size + pageSize - 1) / pageSize * pageSize);
        guards[slot].start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        return static_cast<int>(slot);
    }
    return -1;
}

void dropGuard(int slot) {
    Guard& guard = guards[static_cast<std::size_t>(slot)];
    guard.start.store(0, std::memory_order_release);
    guard.length.store(0);
    guard.taken.store(false);
}

}  // namespace

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& path, const Admission& admission,
                                           Paging paging) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (admission.accepts) {
        const auto head = fileio::readUpTo(fd.get(), admission.headSize);
        if (!head || !admission.accepts(size, *head)) return std::nullopt;
    }

    MappedFile file;
    // Writers replace such files by renaming a new one over them, which
    // leaves the mapped inode as it was.
    const int populate = paging == Paging::atOnce ? MAP_POPULATE : 0;
    void* data = installHandler()
                     ? ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE | populate, fd.get(), 0)
                     : MAP_FAILED;
    if (data != MAP_FAILED) {
        // Only advice: without it a page read brings its neighbours too.
        if (paging == Paging::asRead) ::madvise(data, static_cast<std::size_t>(size), MADV_RANDOM);
        file.data_ = data;
        file.size_ = static_cast<std::size_t>(size);
        file.guard_ = takeGuard(data, file.size_);
        if (file.guard_ >= 0) {
            file.fd_ = std::move(fd);
            return file;
        }
        file.release();
    }
    auto bytes = fileio::readUpTo(fd.get(), static_cast<std::size_t>(size));
    if (!bytes || bytes->size() != size) return std::nullopt;
    file.owned_ = std::move(*bytes);
    return file;
}

bool MappedFile::intact() const {
    if (guard_ < 0) return true;
    if (guards[static_cast<std::size_t>(guard_)].cut.load(std::memory_order_acquire)) return false;
    // A cut within the last page reads as zeros without a fault.
    struct stat info {};
    return ::fstat(fd_.get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) == size_;
}

void MappedFile::release() noexcept {
    if (guard_ >= 0) dropGuard(guard_);
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    guard_ = -1;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      guard_(std::exchange(other.guard_, -1)),
      fd_(std::move(other.fd_)),
      owned_(std::move(other.owned_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        guard_ = std::exchange(other.guard_, -1);
        fd_ = std::move(other.fd_);
        owned_ = std::move(other.owned_);
    }
    return *this;
}

MappedFile::~MappedFile() { release(); }

}  // namespace vexmoor
