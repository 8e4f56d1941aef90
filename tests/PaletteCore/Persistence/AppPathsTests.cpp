/*
 * Tests AppPaths: how the data and cache roots come from XDG_DATA_HOME, XDG_CACHE_HOME and HOME,
 * which file names hang off the data root, and how names supplied from outside are checked before
 * they become part of a path. ScopedEnv sets or clears variables and restores them at scope exit,
 * so cases do not leak into each other or into other tests. modeOf reads the permission bits so
 * the createRoot tests can check the modes of the folders it makes, including under a restrictive
 * umask.
 */
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Masking with 07777 drops the file-type bits and keeps permissions plus setuid, setgid and
// sticky, so a folder compares directly with 0700. If stat fails, the failure is recorded and the
// zeroed mode is returned.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets or clears one environment variable for the life of the value.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv or unsetenv runs, because the pointer
    // from getenv may not survive a change to the environment. A null value clears the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back the saved value, or clears the variable if it had none. Values are destroyed in
    // reverse order, so nested ScopedEnv objects for the same variable unwind correctly.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The inner block scopes the XDG settings so they are restored before the fallback cases. The
// release variant uses the folder Vexmoor and the development variant uses VexmoorDev, under both
// roots.
TEST(AppPathsTest, StandardFolderPerVariantUnderTheDataHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        ScopedEnv cache("XDG_CACHE_HOME", "/cache/home");
        EXPECT_EQ(AppPaths::standard(AppVariant::release).root, fs::path("/data/home/Vexmoor"));
        EXPECT_EQ(AppPaths::standard(AppVariant::development).root, fs::path("/data/home/VexmoorDev"));
        EXPECT_EQ(AppPaths::standard(AppVariant::release).cacheRoot, fs::path("/cache/home/Vexmoor"));
        EXPECT_EQ(AppPaths::standard(AppVariant::development).cacheRoot, fs::path("/cache/home/VexmoorDev"));
    }
    ScopedEnv home("HOME", "/home/someone");
    // An unset, empty or relative value is ignored in favour of HOME. With HOME=/home/someone, the
    // roots become /home/someone/.local/share/Vexmoor and /home/someone/.cache/Vexmoor.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/share"}) {
        SCOPED_TRACE(xdgValue ? xdgValue : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
        ScopedEnv cache("XDG_CACHE_HOME", xdgValue);
        EXPECT_EQ(AppPaths::standard(AppVariant::release).root, fs::path("/home/someone/.local/share/Vexmoor"));
        EXPECT_EQ(AppPaths::standard(AppVariant::release).cacheRoot, fs::path("/home/someone/.cache/Vexmoor"));
    }
    // Without a cache folder nothing is kept in one.
    EXPECT_EQ(AppPaths{"/data/Vexmoor"}.searchSnapshot(), std::nullopt);
}

TEST(AppPathsTest, FileNamesInTheDataFolder) {
    const AppPaths paths{"/data/Vexmoor"};
    // Every name is joined onto the root as given. menuMap joins product, version and language
    // with hyphens, for example cubase, 14 and us give menumap-cubase-14-us.json.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {paths.settings(), "/data/Vexmoor/settings.json"},
        {paths.library(), "/data/Vexmoor/library.json"},
        {paths.macros(), "/data/Vexmoor/macros.json"},
        {paths.chains(), "/data/Vexmoor/chains.json"},
        {paths.usageEvents(), "/data/Vexmoor/usage-events.jsonl"},
        {paths.usageSnapshot(), "/data/Vexmoor/usage.json"},
        {paths.socket(), "/data/Vexmoor/palette.sock"},
        {paths.registryLock(), "/data/Vexmoor/registry.lock"},
        {paths.instanceLock(), "/data/Vexmoor/instance.lock"},
        {paths.manifestsDirectory(), "/data/Vexmoor/manifests"},
        {paths.registry("nuendo"), "/data/Vexmoor/registry-nuendo.json"},
        {paths.catalogCache("cubase", "14"), "/data/Vexmoor/catalog-cache-cubase-14.json"},
        {paths.manifest("0a1b2c3d"), "/data/Vexmoor/manifests/0a1b2c3d.json"},
        {paths.menuMap("cubase", "14", "us"), "/data/Vexmoor/menumap-cubase-14-us.json"},
        // Plain components pass unchanged, odd as they may be.
        {paths.menuMap("cubase", "14.0.20", "zh cn..x"), "/data/Vexmoor/menumap-cubase-14.0.20-zh cn..x.json"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(path.string(), expected);
    // Two AppPaths built from the same root compare equal and hash equal, as an unordered
    // container key requires.
    EXPECT_EQ(paths, AppPaths{"/data/Vexmoor"});
    EXPECT_EQ(std::hash<AppPaths>{}(paths), std::hash<AppPaths>{}(AppPaths{"/data/Vexmoor"}));
}

// Each refused name must throw PersistenceError holding InvalidName with the role and the value.
// Product, version and language are refused when they contain a slash or a NUL, or are ".", ".."
// or empty. A fingerprint must be exactly eight lower-case hex digits: upper case, seven or nine
// digits, and a non-hex letter are all refused.
TEST(AppPathsTest, RefusesNamesThatAreNotOnePlainComponent) {
    const AppPaths paths{"/data/Vexmoor"};
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        PersistenceError::InvalidName expected;
    };
    // The explicit length of 4 keeps the embedded NUL; built from the literal alone, the string
    // would end before it.
    const std::string withNul("14\0x", 4);
    const std::vector<Case> cases = {
        {"version climbing out", [&] { return paths.catalogCache("cubase", "../../x"); }, {"version", "../../x"}},
        {"language with a slash",
         [&] { return paths.menuMap("cubase", "14", "us/../../x"); },
         {"language", "us/../../x"}},
        {"language dot-dot", [&] { return paths.menuMap("cubase", "14", ".."); }, {"language", ".."}},
        {"version dot", [&] { return paths.menuMap("cubase", ".", "us"); }, {"version", "."}},
        {"empty language", [&] { return paths.menuMap("cubase", "14", ""); }, {"language", ""}},
        {"version with NUL", [&] { return paths.catalogCache("cubase", withNul); }, {"version", withNul}},
        {"product with a slash", [&] { return paths.registry("a/b"); }, {"product", "a/b"}},
        {"fingerprint climbing out",
         [&] { return paths.manifest("../../../etc/x"); },
         {"fingerprint", "../../../etc/x"}},
        {"fingerprint upper case", [&] { return paths.manifest("0A1B2C3D"); }, {"fingerprint", "0A1B2C3D"}},
        {"fingerprint too short", [&] { return paths.manifest("0a1b2c3"); }, {"fingerprint", "0a1b2c3"}},
        {"fingerprint too long", [&] { return paths.manifest("0a1b2c3d4"); }, {"fingerprint", "0a1b2c3d4"}},
        {"fingerprint not hex", [&] { return paths.manifest("0a1b2c3g"); }, {"fingerprint", "0a1b2c3g"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto path = c.make();
            ADD_FAILURE() << "accepted " << path;
        } catch (const PersistenceError& e) {
            // ASSERT ends the case before the dereference if the error is some other kind; the
            // message must also mention the role.
            ASSERT_NE(e.as<PersistenceError::InvalidName>(), nullptr);
            EXPECT_EQ(*e.as<PersistenceError::InvalidName>(), c.expected);
            EXPECT_NE(std::string(e.what()).find(c.expected.role), std::string::npos) << e.what();
        }
    }
}

// A umask of 0277 would clear the owner's write and search bits, so the 0700 modes show that
// createRoot sets each new folder's mode itself. The old mask is restored at once so later tests
// are not affected.
TEST(AppPathsTest, CreateRootMakesMissingFoldersPrivate) {
    TempDir dir;
    const AppPaths paths{dir / "a" / "b" / "Vexmoor"};
    // A creation mask that would strip the owner's bits: the folders must
    // still come out 0700.
    const mode_t oldMask = ::umask(0277);
    paths.createRoot();
    ::umask(oldMask);
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(paths.root), 0700u);
}

// An existing root keeps its 0755 mode; only folders that createRoot makes are set to 0700.
TEST(AppPathsTest, CreateRootLeavesAnExistingFolderAlone) {
    TempDir dir;
    const AppPaths paths{dir / "Vexmoor"};
    fs::create_directory(paths.root);
    ::chmod(paths.root.c_str(), 0755);
    paths.createRoot();
    EXPECT_EQ(modeOf(paths.root), 0755u);
}

// A regular file stands where a folder is needed, and the std::filesystem error passes through as
// filesystem_error.
TEST(AppPathsTest, CreateRootPassesOnTheFileSystemError) {
    TempDir dir;
    test::writeFile(dir / "file", "x");
    EXPECT_THROW(AppPaths{dir / "file" / "Vexmoor"}.createRoot(), fs::filesystem_error);
}

}  // namespace
}  // namespace vexmoor
