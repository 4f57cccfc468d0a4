#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/instance_lock.h"
#include "app/runtime_dir.h"
#include "temp_dir.h"

TEST(InstanceLock, OnlyOneHolderAtATimeAndFreedWithItsHolder) {
    TempDir dir;
    const wxString path = dir / "service.lock";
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
    EXPECT_FALSE(IsPrivateFolder(priv, uid + 1));
    EXPECT_FALSE(IsPrivateFolder(dir / "missing", uid));
}
