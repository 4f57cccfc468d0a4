// The installer's record of a refused version, as the start-up check reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "scoped_env.h"
#include "temp_dir.h"
#include "update/refused_version.h"

TEST(RefusedVersion, TheRecordIsOneLineOrCountsAsNone) {
    TempDir dir;
    const std::string path = dir / "refused-version";
    struct Case {
        std::string bytes;
        const char* version;   // what is read
        const char* problem;   // the stderr line's reason, or nullptr for silence
    } cases[] = {
        {"1.0.2\n", "1.0.2", nullptr},
        {"1.0.0 Beta\n", "1.0.0 Beta", nullptr},
        {"1.0.2", "1.0.2", nullptr},                           // no final newline
        {"1.0.0 Bêta\n", "1.0.0 Bêta", nullptr},
        {std::string(kMaxRefusedVersionBytes - 1, '1') + "\n", nullptr, nullptr},
        {"", "", "is empty"},
        {"\n", "", "is empty"},
        {std::string(kMaxRefusedVersionBytes + 1, '1'), "", "is too long"},
        {std::string(1 << 20, '1'), "", "is too long"},
        {"1.0.1\n1.0.2\n", "", "more than one line"},
        {std::string("1.0\0002\n", 6), "", "control characters"},
        {"1.0.2\r\n", "", "control characters"},
        {"1.0.\xff\n", "", "not UTF-8"},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        testing::internal::CaptureStderr();
        const wxString read = ReadRefusedVersion(path);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string expected =
            c.version ? c.version : c.bytes.substr(0, c.bytes.size() - 1);
        EXPECT_EQ(std::string(read.utf8_str()), expected) << c.bytes.substr(0, 40);
        if (c.problem) {
            EXPECT_NE(said.find(path), std::string::npos) << said;
            EXPECT_NE(said.find(c.problem), std::string::npos) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        } else {
            EXPECT_EQ(said, "") << c.bytes.substr(0, 40);
        }
    }
}

// No record is the usual case and costs nothing; what stands in its place and cannot be a
// record (a folder, a pipe nobody writes to) is a line on stderr, never a wait.
TEST(RefusedVersion, NoRecordIsSilentAndAnythingElseIsALine) {
    TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRefusedVersion(dir / "missing"), "");
    EXPECT_EQ(ReadRefusedVersion(dir / "missing/under"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadRefusedVersion(dir / name), "") << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a file"), std::string::npos)
            << name;
    }
}

TEST(RefusedVersion, TheRecordLivesInTheInstallersStateFolder) {
    ScopedEnv home("HOME", "/home/u");
    {
        ScopedEnv state("XDG_STATE_HOME", "/st");
        EXPECT_EQ(RefusedVersionPath(), "/st/quietlight/refused-version");
    }
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(RefusedVersionPath(), "/home/u/.local/state/quietlight/refused-version");
}
