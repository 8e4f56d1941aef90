#include "PaletteServices/System/UnixSocket.hpp"

#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/SingleInstance.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(UnixSocketTest, AddressTakesAtMost103BytesAndNoNUL) {
    struct Row {
        const char* name;
        std::string path;
        std::optional<CLISocketError> error;
    };
    const std::string longest = "/" + std::string(102, 'a');
    const std::string umlauts = "/" + repeated("ä", 51);  // 103 bytes, 52 characters
    const std::vector<Row> rows = {
        {"103 bytes fill the field with the zero", longest, std::nullopt},
        {"104 bytes are too long", longest + "a", CLISocketError::pathTooLong(longest + "a")},
        {"the empty path is refused", "", CLISocketError::pathTooLong("")},
        {"multibyte text is measured in bytes", umlauts, std::nullopt},
        {"one more two-byte character is too long", umlauts + "ä", CLISocketError::pathTooLong(umlauts + "ä")},
        {"a leading NUL would name an abstract socket", std::string("\0/run/x", 7),
         CLISocketError::invalidPath(std::string("\0/run/x", 7))},
        {"a NUL inside would cut the path", std::string("/run/a\0b", 8),
         CLISocketError::invalidPath(std::string("/run/a\0b", 8))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.error) {
            try {
                UnixSocket::address(row.path);
                ADD_FAILURE() << "accepted";
            } catch (const CLISocketError& error) {
                EXPECT_EQ(error, *row.error);
            }
            continue;
        }
        const auto address = UnixSocket::address(row.path);
        EXPECT_EQ(address.storage.sun_family, AF_UNIX);
        EXPECT_EQ(address.path(), row.path);
        EXPECT_EQ(address.length, offsetof(sockaddr_un, sun_path) + row.path.size() + 1);
        EXPECT_EQ(address.storage.sun_path[row.path.size()], '\0');
    }
}

TEST(UnixSocketTest, ErrorsPrintAsCaseAndPayload) {
    const struct {
        CLISocketError error;
        const char* text;
    } rows[] = {
        {CLISocketError::pathTooLong("/a\"b"), R"(pathTooLong("/a\"b"))"},
        {CLISocketError::insecureDirectory("/tmp/x", CLISocketError::InsecureDirectory::Reason::symbolicLink),
         R"(insecureDirectory("/tmp/x", reason: symbolicLink))"},
        {CLISocketError::posix("connect", ECONNREFUSED), R"(posix(operation: "connect", errno: 111))"},
        {CLISocketError::alreadyRunning(), "alreadyRunning"},
        {CLISocketError::invalidPath(std::string("\0x", 2)), R"(invalidPath("\u{0}x"))"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.error.description(), row.text);
    EXPECT_NE(std::hash<CLISocketError>{}(CLISocketError::posix("connect", 2)),
              std::hash<CLISocketError>{}(CLISocketError::posix("connect", 111)));
}

// A listening socket on `path`, made as the control-socket server will.
FileDescriptor listenOn(const fs::path& path, int backlog = 8) {
    auto socket = UnixSocket::makeStreamSocket();
    const auto address = UnixSocket::address(path.string());
    EXPECT_EQ(::bind(socket.get(), address.get(), address.length), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(socket.get(), backlog), 0);
    return socket;
}

// A socket path of exactly `bytes` bytes in `dir`, its folders made.
fs::path pathOfLength(const test::ShortTempDir& dir, std::size_t bytes) {
    const auto path = test::pathOfLength(dir.path(), "s.sock", bytes);
    fs::create_directories(path.parent_path());
    return path;
}

TEST(UnixSocketTest, RealSocketsAtTheLongestPathWork) {
    test::ShortTempDir dir;
    const auto path = pathOfLength(dir, UnixSocket::maxPathBytes);
    ASSERT_EQ(path.string().size(), 103u);
    auto listener = listenOn(path);

    auto client = UnixSocket::makeStreamSocket();
    EXPECT_NO_THROW(UnixSocket::connect(client, UnixSocket::address(path.string()), 1s));
    EXPECT_TRUE(SingleInstance::isAnotherInstanceRunning(path.string()));
}

// Past what an address holds, a path is bound and reached through its
// folder's descriptor; the file lies in the folder all the same, and any
// process reaches it through a descriptor of its own.
TEST(UnixSocketTest, LongerPathsAreBoundAndReachedThroughTheirFolder) {
    for (const std::size_t bytes : {std::size_t{103}, std::size_t{104}, std::size_t{107}, std::size_t{108},
                                    std::size_t{200}, std::size_t{4000}}) {
        SCOPED_TRACE(bytes);
        test::ShortTempDir dir;
        const auto path = pathOfLength(dir, bytes);
        ASSERT_EQ(path.string().size(), bytes);
        const auto descriptors = test::openDescriptorCount();

        auto listener = UnixSocket::makeStreamSocket();
        {
            const auto place = UnixSocketPlace::open(path.string());
            EXPECT_EQ(place.isThroughFolder(), bytes > UnixSocket::maxPathBytes);
            EXPECT_EQ(place.name(), "s.sock");
            ASSERT_EQ(::bind(listener.get(), place.address().get(), place.address().length), 0) << std::strerror(errno);
        }
        ASSERT_EQ(::listen(listener.get(), 4), 0);
        EXPECT_TRUE(fs::is_socket(path)) << "the file is in the folder, not in /proc";

        auto client = UnixSocket::makeStreamSocket();
        EXPECT_NO_THROW(UnixSocket::connect(client, path.string(), 1s));
        FileDescriptor accepted(::accept(listener.get(), nullptr, nullptr));
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(SingleInstance::isAnotherInstanceRunning(path.string()));
        test::ChildProcess other([&] {
            auto socket = UnixSocket::makeStreamSocket();
            UnixSocket::connect(socket, path.string(), 1s);
            return 0;
        });
        EXPECT_EQ(other.wait(), 0) << "another process reaches it too";
        client.reset();
        accepted.reset();
        listener.reset();
        EXPECT_EQ(test::openDescriptorCount(), descriptors) << "no folder stays open";
    }
}

TEST(UnixSocketTest, ANameNoAddressHoldsIsRefusedBeforeAnythingOpens) {
    test::ShortTempDir dir;
    // Past what an address holds either way.
    const auto missing = dir / "missing" / std::string(100, 'm');
    const struct {
        const char* name;
        std::string path;
        std::optional<CLISocketError> error;
    } rows[] = {
        {"a name of 78 bytes fits after any descriptor", (missing / std::string(78, 'n')).string(),
         CLISocketError::posix("open", ENOENT)},
        {"one of 79 bytes may not", (missing / std::string(79, 'n')).string(),
         CLISocketError::pathTooLong((missing / std::string(79, 'n')).string())},
        {"no name", (dir / "folder/").string(), CLISocketError::invalidPath((dir / "folder/").string())},
        {"the empty path", "", CLISocketError::pathTooLong("")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            UnixSocketPlace::open(row.path);
            ADD_FAILURE() << "opened";
        } catch (const CLISocketError& error) {
            EXPECT_EQ(error, row.error);
        }
    }
}

TEST(UnixSocketTest, StreamSocketsCloseOnExecAndNeverRaiseSIGPIPE) {
    auto socket = UnixSocket::makeStreamSocket();
    EXPECT_TRUE(::fcntl(socket.get(), F_GETFD) & FD_CLOEXEC);

    test::ShortTempDir dir;
    auto listener = listenOn(dir / "p.sock");
    UnixSocket::connect(socket, UnixSocket::address((dir / "p.sock").string()), 1s);
    FileDescriptor accepted(::accept(listener.get(), nullptr, nullptr));
    accepted.reset();
    // The first write may still land; the next finds the peer gone. A
    // raised SIGPIPE would end this test program.
    const char byte = 'x';
    ssize_t result = 0;
    for (int i = 0; i < 3 && result >= 0; ++i) result = ::write(socket.get(), &byte, 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EPIPE);
}

TEST(UnixSocketTest, NobodyThereOnlyWhenRefusedOrMissing) {
    test::ShortTempDir dir;
    { auto stale = listenOn(dir / "stale.sock"); }  // closed without unlinking, as after a crash
    ASSERT_TRUE(fs::exists(dir / "stale.sock"));
    test::writeFile(dir / "plain", "not a socket");

    const struct {
        const char* name;
        fs::path path;
        int errorNumber;
    } rows[] = {
        {"a stale socket file refuses", dir / "stale.sock", ECONNREFUSED},
        {"a missing file", dir / "missing.sock", ENOENT},
        {"a file that is no socket", dir / "plain", ECONNREFUSED},
        {"a long path into a missing folder", test::pathOfLength(dir.path() / "missing", "s.sock", 300), ENOENT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(SingleInstance::isAnotherInstanceRunning(row.path.string()));
        auto client = UnixSocket::makeStreamSocket();
        try {
            UnixSocket::connect(client, row.path.string(), 1s);
            ADD_FAILURE() << "connected";
        } catch (const CLISocketError& error) {
            EXPECT_EQ(error, CLISocketError::posix("connect", row.errorNumber));
        }
    }
    EXPECT_FALSE(SingleInstance::isAnotherInstanceRunning(""));
}

TEST(UnixSocketTest, AListenerWithAFullBacklogDoesNotHangTheProbe) {
    test::ShortTempDir dir;
    const auto path = dir / "busy.sock";
    auto listener = listenOn(path, 0);  // never accepts
    const auto address = UnixSocket::address(path.string());
    // Fill the backlog until the kernel turns connections away.
    std::vector<FileDescriptor> queued;
    for (int i = 0; i < 64; ++i) {
        FileDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(client.get(), address.get(), address.length) < 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        queued.push_back(std::move(client));
    }
    ASSERT_FALSE(queued.empty());

    auto client = UnixSocket::makeStreamSocket();
    try {
        UnixSocket::connect(client, address, 50ms);
        ADD_FAILURE() << "connected to a full backlog";
    } catch (const CLISocketError& error) {
        EXPECT_EQ(error, CLISocketError::posix("connect", ETIMEDOUT));
    }
    EXPECT_TRUE(SingleInstance::isAnotherInstanceRunning(path.string())) << "someone is there, only busy";
}

}  // namespace
}  // namespace vexmoor
