#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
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

wxArrayString FilesIn(const std::string& folder) {
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    files.Sort();
    return files;
}

} // namespace

TEST_F(AutostartTest, EnablingOnAFreshAccountCreatesTheFolderAndTheEntry) {
    EXPECT_FALSE(IsAutoStartEnabled("Quietlight"));
    EXPECT_TRUE(SetAutoStart("Quietlight", "/opt/q l/quietlight", true));
    EXPECT_TRUE(IsAutoStartEnabled("Quietlight"));
    EXPECT_EQ(AutostartEntryPath("Quietlight"), wxString(folder() + "/Quietlight.desktop"));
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
    EXPECT_TRUE(SetAutoStart("Quietlight", "/usr/bin/quietlight", true));
    std::ifstream entry(folder() + "/Quietlight.desktop");
    std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"/usr/bin/quietlight\"\n"), std::string::npos) << text;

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
