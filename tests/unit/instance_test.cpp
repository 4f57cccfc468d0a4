#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <wx/filename.h>
#include <unistd.h>

#include "base/instance_lock.h"
#include "base/runtime_dir.h"
#include "scoped_env.h"
#include "temp_dir.h"

TEST(InstanceLock, OnlyOneHolderAtATimeAndFreedWithItsHolder) {
    TempDir dir;
    const wxString path = dir / "service.lock";
    // Held by pointer so that it can be destroyed while second lives on. Both are in one process,
    // so the lock has to conflict there too, which classic fcntl record locks would not.
    auto first = std::make_unique<InstanceLock>();
    ASSERT_EQ(first->TryAcquire(path), InstanceLock::Result::Acquired);
    InstanceLock second;
    EXPECT_EQ(second.TryAcquire(path), InstanceLock::Result::HeldElsewhere);
    first.reset();
    EXPECT_EQ(second.TryAcquire(path), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, RefusesASymbolicLinkInPlaceOfTheLockFile) {
    TempDir dir;
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "service.lock").c_str()), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.TryAcquire(dir / "service.lock"), InstanceLock::Result::Unavailable);
}

TEST(RuntimeDir, OnlyAFolderOfThisUserThatNobodyElseMayEnterIsPrivate) {
    TempDir dir;
    const unsigned uid = getuid();
    const std::string priv = dir / "private", open = dir / "open", link = dir / "link";
    mkdir(priv.c_str(), 0700);
    mkdir(open.c_str(), 0755);
    symlink(priv.c_str(), link.c_str());
    EXPECT_TRUE(IsPrivateFolder(priv, uid));
    EXPECT_FALSE(IsPrivateFolder(open, uid));
    EXPECT_FALSE(IsPrivateFolder(link, uid));
    // Asking with uid + 1 makes the folder count as another user's without needing a second
    // account.
    EXPECT_FALSE(IsPrivateFolder(priv, uid + 1));
    EXPECT_FALSE(IsPrivateFolder(dir / "missing", uid));
}

TEST(RuntimeDir, AnyAccessForTheGroupOrOthersMakesAFolderShared) {
    TempDir dir;
    const unsigned uid = getuid();
    struct Case {
        mode_t mode;
        bool isPrivate;
    } cases[] = {
        {0700, true}, {0500, true}, {0701, false}, {0710, false}, {0750, false},
        {0707, false}, {0770, false}, {0777, false}, {01700, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir / ("m" + std::to_string(c.mode));
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask, so chmod sets the exact bits. The sticky
        // bit in 01700 does not matter: the six group and other bits decide.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(IsPrivateFolder(path, uid), c.isPrivate) << std::oct << c.mode;
    }
}

// Without a usable runtime folder the socket and lock go to a private folder in the user's own
// cache, never to a shared temporary folder where another user could plant something first.
TEST(RuntimeDir, WithoutAUsableRuntimeFolderAPrivateOneInTheCacheIsUsed) {
    TempDir dir;
    const std::string open = dir / "open-run";
    mkdir(open.c_str(), 0755);
    chmod(open.c_str(), 0755);
    // Another user could have planted this in the shared temporary folder.
    const std::string tmp = dir / "tmp";
    mkdir(tmp.c_str(), 0777);
    const std::string planted = tmp + "/quietlight-" + std::to_string(getuid());
    mkdir(planted.c_str(), 0777);
    chmod(planted.c_str(), 0777);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());

    // Unset, relative, empty and open to others: none is usable, and all four must lead to the
    // same folder in the cache.
    const char* runtimes[] = {nullptr, "relative/run", "", open.c_str()};
    for (const char* runtime : runtimes) {
        const std::string cache = dir / "cache";
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
        ScopedEnv cacheHome("XDG_CACHE_HOME", cache.c_str());
        const std::string expected = cache + "/quietlight-" + std::to_string(getuid());
        EXPECT_EQ(std::string(PrivateRuntimeDir().fn_str()), expected)
            << (runtime ? runtime : "(unset)");
        struct stat st;
        ASSERT_EQ(lstat(expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Removed so that the next round has to create the folder and its parent afresh.
        wxFileName::Rmdir(cache, wxPATH_RMDIR_RECURSIVE);
    }

    // A relative cache setting is ignored too: ~/.cache.
    const std::string home = dir / "home";
    mkdir(home.c_str(), 0700);
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cacheHome("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(std::string(PrivateRuntimeDir().fn_str()),
              home + "/.cache/quietlight-" + std::to_string(getuid()));

    // A link in place of the folder is refused, not followed.
    const std::string linked = home + "/.cache/quietlight-" + std::to_string(getuid());
    // The call above created this folder; symlink fails on an existing name, so it has to go
    // first.
    wxFileName::Rmdir(linked);
    ASSERT_EQ(symlink(planted.c_str(), linked.c_str()), 0);
    EXPECT_EQ(PrivateRuntimeDir(), wxString());

    // A good runtime folder wins.
    const std::string run = dir / "run";
    mkdir(run.c_str(), 0700);
    ScopedEnv good("XDG_RUNTIME_DIR", run.c_str());
    // The link in the cache is still there, so this result can only come from the runtime folder.
    EXPECT_EQ(std::string(PrivateRuntimeDir().fn_str()), run);
}

// The lock file goes with its holder, while it still holds the lock; a file put in its place
// meanwhile is another's and stays. Asking whether it is held takes nothing.
TEST(InstanceLock, TheLockFileGoesWithItsHolderAndAskingTakesNothing) {
    TempDir dir;
    const wxString path = dir / "service.lock";
    struct stat st{};
    EXPECT_FALSE(InstanceLock::IsHeldAt(path));
    {
        InstanceLock lock;
        ASSERT_EQ(lock.TryAcquire(path), InstanceLock::Result::Acquired);
        EXPECT_TRUE(InstanceLock::IsHeldAt(path));
        EXPECT_TRUE(InstanceLock::IsHeldAt(path));
    }
    EXPECT_NE(lstat(path.fn_str(), &st), 0) << "the lock file stayed";
    EXPECT_FALSE(InstanceLock::IsHeldAt(path));

    // Free, asked about, and then taken at once: the question held nothing.
    InstanceLock first;
    ASSERT_EQ(first.TryAcquire(path), InstanceLock::Result::Acquired);
    first.Release();
    close(open(path.fn_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_FALSE(InstanceLock::IsHeldAt(path));
    ASSERT_EQ(first.TryAcquire(path), InstanceLock::Result::Acquired);

    // Removed and made anew while held (by hand): the holder leaves the new one alone.
    ASSERT_EQ(unlink(path.fn_str()), 0);
    close(open(path.fn_str(), O_CREAT | O_WRONLY, 0600));
    first.Release();
    EXPECT_EQ(lstat(path.fn_str(), &st), 0) << "the holder removed a file that was not its own";
}

// A start that opened the file just before the instance holding it removed it and ended: its
// lock on that file guards nothing (a later start makes and locks a new file at the path), so
// it tries again on the file at the path.
TEST(InstanceLock, AStartRacingAnEndingInstanceTriesAgainOnTheFileAtThePath) {
    TempDir dir;
    const std::string path = dir / "service.lock";
    InstanceLock ending;
    ASSERT_EQ(ending.TryAcquire(path), InstanceLock::Result::Acquired);
    const int early = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(early, 0);
    EXPECT_EQ(InstanceLock::LockOpened(early, path), InstanceLock::Attempt::Busy);
    ending.Release();
    EXPECT_EQ(InstanceLock::LockOpened(early, path), InstanceLock::Attempt::Stale);
    InstanceLock later;
    ASSERT_EQ(later.TryAcquire(path), InstanceLock::Result::Acquired);
    EXPECT_TRUE(InstanceLock::IsHeldAt(path));
    close(early);
}
