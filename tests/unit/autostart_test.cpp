#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "temp_dir.h"
#include "tray/autostart.h"

namespace {

class AutostartTest : public testing::Test {
protected:
    void SetUp() override {
        hadConfigHome = wxGetEnv("XDG_CONFIG_HOME", &oldConfigHome);
        wxSetEnv("XDG_CONFIG_HOME", wxString(dir / "config"));
    }
    void TearDown() override {
        if (hadConfigHome) wxSetEnv("XDG_CONFIG_HOME", oldConfigHome);
        else wxUnsetEnv("XDG_CONFIG_HOME");
    }
    std::string folder() const { return dir / "config/autostart"; }

    TempDir dir;
    bool hadConfigHome = false;
    wxString oldConfigHome;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A runnable program at `path` (made from /bin/true), its folders created.
std::string MakeProgram(const std::string& path) {
    wxFileName::Mkdir(path.substr(0, path.rfind('/')), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(path, std::ios::binary) << ReadAll("/bin/true");
    chmod(path.c_str(), 0755);
    return path;
}

// Collects what the toolkit's error log shows the user.
class LogCapture : public wxLog {
public:
    LogCapture() : m_old(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_old); }
    std::vector<wxString> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
        if (level <= wxLOG_Error) errors.push_back(msg);
    }

private:
    wxLog* m_old;
};

wxArrayString FilesIn(const std::string& folder) {
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    files.Sort();
    return files;
}

} // namespace

TEST_F(AutostartTest, EnablingOnAFreshAccountCreatesTheFolderAndTheEntry) {
    const std::string program = MakeProgram(dir / "q l/quietlight");
    EXPECT_FALSE(IsAutoStartEnabled("Quietlight"));
    EXPECT_TRUE(SetAutoStart("Quietlight", program, true));
    EXPECT_TRUE(IsAutoStartEnabled("Quietlight"));
    EXPECT_EQ(AutostartEntryPath("Quietlight"), wxString(folder() + "/Quietlight.desktop"));
    // The folders it made are the user's alone.
    struct stat st;
    ASSERT_EQ(stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing else is left behind (no temporary file).
    const wxArrayString files = FilesIn(folder());
    ASSERT_EQ(files.size(), 1u);
}

TEST_F(AutostartTest, OnlyTheProgramsOwnEntryIsEverWrittenOrDeleted) {
    wxFileName::Mkdir(folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(folder() + "/other.desktop") << "[Desktop Entry]\nType=Application\n";
    // An entry written by someone else, with any content, counts as enabled and is replaced.
    std::ofstream(folder() + "/Quietlight.desktop") << "junk";
    EXPECT_TRUE(IsAutoStartEnabled("Quietlight"));
    const std::string program = MakeProgram(dir / "bin/quietlight");
    EXPECT_TRUE(SetAutoStart("Quietlight", program, true));
    const std::string text = ReadAll(folder() + "/Quietlight.desktop");
    EXPECT_NE(text.find("Exec=\"" + program + "\"\n"), std::string::npos) << text;

    EXPECT_TRUE(SetAutoStart("Quietlight", "/usr/bin/quietlight", false));
    EXPECT_FALSE(IsAutoStartEnabled("Quietlight"));
    EXPECT_TRUE(wxFileName::FileExists(folder() + "/other.desktop"));
    // Disabling what is not there is fine too.
    EXPECT_TRUE(SetAutoStart("Quietlight", "/usr/bin/quietlight", false));
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeChangesNothing) {
    // A plain file where the folder should be: no user, root included, can create it.
    wxFileName::Mkdir(dir / "config", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(folder()) << "not a folder";
    wxLogNull quiet;
    EXPECT_FALSE(SetAutoStart("Quietlight", "/usr/bin/quietlight", true));
    EXPECT_FALSE(IsAutoStartEnabled("Quietlight"));
}

// Replaced whole: a reader holding the old file (a hard link stands for it) keeps the old text.
TEST_F(AutostartTest, AnEntryIsReplacedWholeNeverRewrittenInPlace) {
    const std::string first = MakeProgram(dir / "one/quietlight");
    const std::string second = MakeProgram(dir / "two/quietlight");
    ASSERT_TRUE(SetAutoStart("Quietlight", first, true));
    const std::string entry = folder() + "/Quietlight.desktop";
    const std::string oldText = ReadAll(entry);
    ASSERT_EQ(link(entry.c_str(), (dir / "held").c_str()), 0);
    ASSERT_TRUE(SetAutoStart("Quietlight", second, true));
    EXPECT_EQ(ReadAll(dir / "held"), oldText);
    EXPECT_NE(ReadAll(entry).find(second), std::string::npos);
    EXPECT_EQ(FilesIn(folder()).size(), 1u);
}

// Paths the desktop cannot start a program from: the entry is taken back and the user told.
TEST_F(AutostartTest, AnEntryTheDesktopCannotStartIsRemovedAndReported) {
    const std::string percent = MakeProgram(dir / "100% sure/quietlight");
    const std::string notUtf8 = MakeProgram(dir / "b\xefn/quietlight");
    struct Case {
        const char* what;
        wxString program;
    } cases[] = {
        {"a % sign", wxString::FromUTF8(percent.c_str())},
        // What a conversion through the wrong character set makes of a path: no such file.
        {"a path not as the system gives it", wxString(notUtf8.c_str(), wxConvISO8859_1)},
        {"no program at all", wxString(dir / "missing/quietlight")},
        {"a folder", wxString(dir.path())},
        {"an empty path", wxString()},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(SetAutoStart("Quietlight", c.program, true)) << c.what;
        EXPECT_FALSE(IsAutoStartEnabled("Quietlight")) << c.what;
        EXPECT_EQ(FilesIn(folder()).size(), 0u) << c.what;
        ASSERT_EQ(log.errors.size(), 1u) << c.what;
        EXPECT_NE(log.errors[0].find("cannot be started automatically"), wxString::npos)
            << log.errors[0];
    }
}

// A version folder of an installed tree is removed by a later update: the entry names the stable
// link instead, and only when that link exists and the path really has the version layout.
TEST_F(AutostartTest, AVersionFolderIsNamedByItsStableLink) {
    const std::string prefix = dir / "home/.local";
    const std::string stable = MakeProgram(prefix + "/bin/quietlight");
    const std::string other = dir / "elsewhere";
    const struct {
        std::string executable, expected;
    } cases[] = {
        {prefix + "/lib/quietlight/versions/1.0.1/bin/quietlight", stable},
        {prefix + "/lib/quietlight/versions/1.0.0 Beta/bin/quietlight", stable},
        {other + "/lib/quietlight/versions/1.0.1/bin/quietlight",   // no link beside it
         other + "/lib/quietlight/versions/1.0.1/bin/quietlight"},
        {prefix + "/lib/quietlight/versions/1.0.1/quietlight",      // not in bin/
         prefix + "/lib/quietlight/versions/1.0.1/quietlight"},
        {prefix + "/lib/quietlight/versions/1.0.1/bin/x/quietlight",
         prefix + "/lib/quietlight/versions/1.0.1/bin/x/quietlight"},
        {"/usr/bin/quietlight", "/usr/bin/quietlight"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartProgram(c.executable), wxString(c.expected)) << c.executable;
}
