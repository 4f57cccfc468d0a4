/*
 * Checks how the XDG variables and HOME decide where files live, and that preparing the settings
 * folder creates it privately. The functions under test take their folders from the environment,
 * so each case sets the variables through ScopedEnv before calling them. The second test creates
 * real folders, which is why its HOME is a TempDir.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "base/config_paths.h"
#include "base/xdg_dirs.h"
#include "scoped_env.h"
#include "temp_dir.h"

// A relative value is invalid and ignored, so where files live never depends on the working
// folder; an empty one counts as unset.
TEST(XdgDirs, OnlyAbsoluteValuesCount) {
    ScopedEnv home("HOME", "/home/u");
    struct Case {
        const char* value;
        const char* config;
        const char* cache;
        const char* state;
    } cases[] = {
        {"/abs/dir", "/abs/dir", "/abs/dir", "/abs/dir"},
        {"relative/dir", "/home/u/.config", "/home/u/.cache", "/home/u/.local/state"},
        {"./dir", "/home/u/.config", "/home/u/.cache", "/home/u/.local/state"},
        {"", "/home/u/.config", "/home/u/.cache", "/home/u/.local/state"},
        {nullptr, "/home/u/.config", "/home/u/.cache", "/home/u/.local/state"},
    };
    for (const Case& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.value);
        ScopedEnv cache("XDG_CACHE_HOME", c.value);
        ScopedEnv state("XDG_STATE_HOME", c.value);
        EXPECT_EQ(XdgConfigHome(), c.config) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(XdgCacheHome(), c.cache) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(XdgStateHome(), c.state) << (c.value ? c.value : "(unset)");
    }
    struct DirsCase {
        const char* value;
        const char* first;
    } dirs[] = {
        {"/a:/b", "/a"}, {"rel:/b", "/b"}, {"::/c", "/c"}, {"rel", "/etc/xdg"},
        {"", "/etc/xdg"}, {nullptr, "/etc/xdg"},
    };
    // Entries are tried from left to right, and empty or relative ones are passed over: "rel:/b"
    // gives /b. When none is left, the answer is /etc/xdg.
    for (const DirsCase& d : dirs) {
        ScopedEnv env("XDG_CONFIG_DIRS", d.value);
        EXPECT_EQ(XdgFirstConfigDir(), d.first) << (d.value ? d.value : "(unset)");
    }
}

TEST(XdgDirs, TheSettingsFolderIgnoresARelativeConfigHomeAndIsPrivate) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    const ConfigPaths paths = InitPaths("App", "Vendor");
    EXPECT_EQ(paths.userFolder, dir / ".config/Vendor/App");
    EXPECT_EQ(paths.userFile, dir / ".config/Vendor/App/App.ini");
    // Every level is checked, since creating a path can give its parents a wider mode than the
    // last folder.
    for (const char* made : {".config", ".config/Vendor", ".config/Vendor/App"}) {
        struct stat st;
        ASSERT_EQ(stat((dir / made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // The executable's path as the system spells it.
    char self[4096];
    // readlink adds no closing NUL, so both comparisons must build their string from the returned
    // length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(n, 0);
    EXPECT_EQ(ExecutablePathBytes(), std::string(self, static_cast<size_t>(n)));
    EXPECT_EQ(paths.executable, wxString::FromUTF8(self, static_cast<size_t>(n)));
}
