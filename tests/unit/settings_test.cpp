#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include "base/config_store.h"
#include "base/settings.h"
#include "base/startup_check_setting.h"
#include "temp_dir.h"
#include "without_file_override.h"

namespace {

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int CountEntries(const std::string& ini) {
    int entries = 0;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '[' && line.find('=') != std::string::npos) ++entries;
    return entries;
}

// Installs a store over two files as the program does.
class SettingsTest : public testing::Test {
protected:
    void TearDown() override { delete wxConfigBase::Set(nullptr); }

    ConfigStore* Open() {
        ConfigStore* store = OpenConfigStore("Quietlight", "Vendor", local(), global());
        wxConfigBase::Set(store);
        return store;
    }
    // Releasing the store is what writes the per-user file.
    bool Release(std::string* error = nullptr) {
        StoreSettings(settings);
        return CloseConfigStore(wxConfigBase::Set(nullptr), error);
    }

    std::string local() const { return dir / "local.ini"; }
    std::string global() const { return dir / "global.ini"; }

    TempDir dir;

    Settings settings;
};

} // namespace

TEST_F(SettingsTest, WithoutAStoreNothingIsReadOrWritten) {
    delete wxConfigBase::Set(nullptr);
    EXPECT_FALSE(LoadSettings(settings));
    EXPECT_FALSE(StoreSettings(settings));
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

TEST_F(SettingsTest, FirstRunWritesAllFiftyEntriesWithBuiltInValues) {
    Open();
    ASSERT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.delaySeconds, -1);
    EXPECT_EQ(settings.kept.customColors[9], -8388544);
    Release();

    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("auto_update=0"), std::string::npos);
    // The fade is on for a new user; the entry after it is a kept one.
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=-1\n1=0\n2=2000\n3=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("decimal_separator=,"), std::string::npos);
}

TEST_F(SettingsTest, AllUsersValuesApplyUnlessTheUserOverridesThemAndAreNeverCopied) {
    const std::string globalText =
        "[NPrefs]\nauto_update=1\nframe_width=1234\nframe_height=700\n"
        "[NPrefs/app_ints]\n0=42\n1=150\n";
    WriteFile(global(), globalText);
    WriteFile(local(), "[NPrefs]\nframe_height=700\n[NPrefs/app_ints]\n1=222\n"
                       "[NPrefs/recent_files]\n3=/home/me/a b.txt\n4=$HOME/kept as written\n");
    Open();
    LoadSettings(settings);
    EXPECT_TRUE(settings.checkUpdateAtStartup);
    EXPECT_EQ(settings.kept.frameWidth, 1234);
    EXPECT_EQ(settings.delaySeconds, 42);
    EXPECT_EQ(settings.opacity, 222);
    EXPECT_EQ(settings.kept.recentFiles[3], "/home/me/a b.txt");
    EXPECT_EQ(settings.kept.recentFiles[4], "$HOME/kept as written");
    settings.checkUpdateAtStartup = false;
    Release();

    EXPECT_EQ(ReadFile(global()), globalText);
    // What differs from the all-users file is the user's own; what equals it is left to the
    // all-users file, so that an administrator's later change still reaches this user.
    const std::string ini = ReadFile(local());
    EXPECT_NE(ini.find("auto_update=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n1=222\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("3=/home/me/a b.txt"), std::string::npos);
    EXPECT_NE(ini.find("4=$HOME/kept as written"), std::string::npos);
    for (const char* copied : {"frame_width", "frame_height", "0=42"})
        EXPECT_EQ(ini.find(copied), std::string::npos) << copied << " in\n" << ini;
    EXPECT_EQ(CountEntries(ini), 50 - 3) << ini;

    WriteFile(global(), "[NPrefs]\nframe_width=999\n");
    Open();
    LoadSettings(settings);
    EXPECT_EQ(settings.kept.frameWidth, 999);
}

TEST_F(SettingsTest, SeparatorsTakeTheFirstCharacterAndIgnoreEmptyText) {
    WriteFile(local(), "[NPrefs]\ndecimal_separator=\ndate_separator=;.\n");
    Open();
    LoadSettings(settings);
    EXPECT_EQ(settings.kept.decimalSeparator, wxChar(','));
    EXPECT_EQ(settings.kept.dateSeparator, wxChar(';'));
}

TEST_F(SettingsTest, DamagedFilesLoadWhatIsUsableAndAreWrittenBackSound) {
    // Unusable numbers keep their defaults; duplicated keys, a line without '=' and a cut last
    // line must neither stop the load nor survive the rewrite.
    WriteFile(local(),
              "[NPrefs]\n"
              "frame_x=abc\n"
              "frame_y=\n"
              "frame_width=99999999999\n"
              "frame_height=12abc\n"
              "systeme_unites=-2147483649\n"
              "lang_affichage=\xff\xfe\x80\n"
              "auto_update=yes\n"
              "confirm_close=0\n"
              "confirm_close=1\n"
              "garbage line without equals\n"
              "[NPrefs/app_strings]\n"
              "0=caf\xe9 latin-1\n"
              "[NPrefs/app_ints]\n"
              "0=15\n"
              "1=2");
    Open();
    ASSERT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.kept.frameX, -1);
    EXPECT_EQ(settings.kept.frameY, -1);
    EXPECT_EQ(settings.kept.frameWidth, 800);
    EXPECT_EQ(settings.kept.frameHeight, 600);
    EXPECT_EQ(settings.kept.unitSystem, 1);
    EXPECT_EQ(settings.language, 0);
    EXPECT_FALSE(settings.checkUpdateAtStartup);
    EXPECT_EQ(settings.kept.unitSystem, 1);
    EXPECT_EQ(settings.delaySeconds, 15);
    EXPECT_EQ(settings.opacity, 2);   // the cut last line still reads
    EXPECT_FALSE(settings.kept.appStrings[0].empty());
    Release();

    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("frame_width=800\n"), std::string::npos);
    EXPECT_EQ(ini.find("garbage"), std::string::npos);
    EXPECT_EQ(ini.find("abc"), std::string::npos);
    EXPECT_EQ(ini.find("confirm_close="), ini.rfind("confirm_close="));
    // Whatever the damaged file held, what comes back is valid UTF-8.
    EXPECT_TRUE(wxString::FromUTF8(ini.data(), ini.size()).length() > 0);
}

TEST_F(SettingsTest, ALineInAnotherEncodingSpoilsNoOtherLine) {
    // One Latin-1 line (an older editor) beside UTF-8 lines: each reads as its own encoding, and
    // the rewrite keeps both texts intact as UTF-8.
    // A Latin-1 line between UTF-8 lines: the lines after it are UTF-8 again.
    WriteFile(local(), "\xEF\xBB\xBF[NPrefs/recent_files]\n"
                       "0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"
                       "1=/home/me/caf\xE9.txt\n"
                       "2=/home/me/na\xC3\xAFve.txt\n"
                       "3=/home/me/\xC3\xBC.txt\n");
    Open();
    LoadSettings(settings);
    EXPECT_EQ(settings.kept.recentFiles[0], wxString::FromUTF8("/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt"));
    EXPECT_EQ(settings.kept.recentFiles[1], wxString::FromUTF8("/home/me/caf\xC3\xA9.txt"));
    EXPECT_EQ(settings.kept.recentFiles[2], wxString::FromUTF8("/home/me/na\xC3\xAFve.txt"));
    EXPECT_EQ(settings.kept.recentFiles[3], wxString::FromUTF8("/home/me/\xC3\xBC.txt"));
    Release();
    const std::string ini = ReadFile(local());
    EXPECT_NE(ini.find("0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("1=/home/me/caf\xC3\xA9.txt\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("2=/home/me/na\xC3\xAFve.txt\n3=/home/me/\xC3\xBC.txt\n"), std::string::npos)
        << ini;
}

TEST_F(SettingsTest, UnicodeByteOrderMarksNameTheEncodingOfTheWholeFile) {
    // Every encoding an editor offers, each with a character beyond 16 bits (a surrogate pair
    // in UTF-16) and Windows line ends; what is written back is UTF-8 without a mark.
    const std::wstring text = L"[NPrefs/recent_files]\r\n0=/home/me/\u00e9t\u00e9 \u20ac\U0001F600.txt\r\n"
                              L"[NPrefs/app_ints]\r\n0=42\r\n";
    const wxMBConvUTF16LE utf16le;
    const wxMBConvUTF16BE utf16be;
    const wxMBConvUTF32LE utf32le;
    const wxMBConvUTF32BE utf32be;
    const struct {
        const char* name;
        std::string mark;
        const wxMBConv& conv;
    } encodings[] = {
        {"UTF-8", "\xEF\xBB\xBF", wxConvUTF8},
        {"UTF-16LE", std::string("\xFF\xFE", 2), utf16le},
        {"UTF-16BE", std::string("\xFE\xFF", 2), utf16be},
        {"UTF-32LE", std::string("\xFF\xFE\0\0", 4), utf32le},
        {"UTF-32BE", std::string("\0\0\xFE\xFF", 4), utf32be},
    };
    const wxString expected = wxString::FromUTF8("/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80.txt");
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        const wxCharBuffer body = wxString(text).mb_str(encoding.conv);
        WriteFile(local(), encoding.mark + std::string(body.data(), body.length()));
        ConfigStore* store = Open();
        EXPECT_TRUE(store->Problems().empty());
        LoadSettings(settings);
        EXPECT_EQ(settings.kept.recentFiles[0], expected);
        EXPECT_EQ(settings.delaySeconds, 42);
        ASSERT_TRUE(Release());
        const std::string ini = ReadFile(local());
        EXPECT_EQ(ini.rfind("[NPrefs]", 0), 0u) << ini;
        EXPECT_NE(ini.find("0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80.txt\n"),
                  std::string::npos) << ini;
        EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=42\n"), std::string::npos) << ini;
        settings.delaySeconds = -1;
        settings.kept.recentFiles[0].clear();
    }
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNeitherReadNorEverWritten) {
    const std::string valid = "[NPrefs/app_ints]\n0=42\n";
    // A file of exactly the limit is read; one byte more is not.
    std::string atLimit = valid + "; ";
    atLimit += std::string(kMaxConfigFileBytes - atLimit.size() - 1, 'x') + "\n";
    const struct {
        const char* name;
        std::string text;   // the file's bytes; empty for a folder at the name
        mode_t mode;
        const char* why;
    } cases[] = {
        {"no read permission", valid, 0000, "Permission denied"},
        {"write-only", valid, 0200, "Permission denied"},
        {"a folder at the name", "", 0755, "is not a file"},
        {"over the size limit", atLimit + "\n", 0644, "larger than 1 MiB"},
        {"a UTF-16 mark on bytes that are not UTF-16", std::string("\xFF\xFE[\0N\0\x00\xD8=\0", 10),
         0644, "byte-order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.empty()) {
            ASSERT_EQ(mkdir(local().c_str(), c.mode), 0);
        } else {
            WriteFile(local(), c.text);
            ASSERT_EQ(chmod(local().c_str(), c.mode), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat(local().c_str(), &before), 0);
        {
            WithoutFileOverride asAnOrdinaryUser;
            ConfigStore* store = Open();
            ASSERT_EQ(store->Problems().size(), 1u);
            const wxString problem = store->Problems()[0];
            EXPECT_NE(problem.find(local()), wxString::npos) << problem;
            EXPECT_NE(problem.find(c.why), wxString::npos) << problem;
            EXPECT_FALSE(store->MayWriteLocalFile());
            LoadSettings(settings);
            EXPECT_EQ(settings.delaySeconds, -1);
            // Neither a change from the menu nor the end of the run writes it.
            settings.delaySeconds = 77;
            EXPECT_TRUE(SaveSettingsNow(settings));
            EXPECT_TRUE(Release());
        }
        struct stat after;
        ASSERT_EQ(lstat(local().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
        if (c.text.empty()) {
            rmdir(local().c_str());
        } else {
            chmod(local().c_str(), 0644);
            EXPECT_EQ(ReadFile(local()), c.text);
            unlink(local().c_str());
        }
        settings.delaySeconds = -1;
    }

    WriteFile(local(), atLimit);
    ConfigStore* store = Open();
    EXPECT_TRUE(store->Problems().empty());
    EXPECT_TRUE(store->MayWriteLocalFile());
    LoadSettings(settings);
    EXPECT_EQ(settings.delaySeconds, 42);
    EXPECT_TRUE(Release());
    EXPECT_EQ(CountEntries(ReadFile(local())), 50);
}

TEST_F(SettingsTest, AnAllUsersFileOverTheLimitIsIgnored) {
    WriteFile(global(), "[NPrefs]\nframe_width=1234\n;" + std::string(kMaxConfigFileBytes, 'x') + "\n");
    ConfigStore* store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find(global()), wxString::npos) << store->Problems()[0];
    EXPECT_TRUE(store->MayWriteLocalFile());
    LoadSettings(settings);
    EXPECT_EQ(settings.kept.frameWidth, 800);
    EXPECT_TRUE(Release());
    EXPECT_EQ(CountEntries(ReadFile(local())), 50);
}

TEST_F(SettingsTest, TheSaveReplacesTheFileWholeAndKeepsALinkToIt) {
    // People keep their settings in a dotfiles folder and link them; another name for the old
    // file (a hard link, a backup tool's) must still see the old text, whole.
    TempDir dotfiles;
    const std::string target = dotfiles / "Quietlight.ini", backup = dotfiles / "backup.ini";
    const std::string old = "[NPrefs/app_ints]\n0=42\n";
    WriteFile(target, old);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(link(target.c_str(), backup.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), local().c_str()), 0);

    Open();
    LoadSettings(settings);
    EXPECT_EQ(settings.delaySeconds, 42);
    settings.delaySeconds = 300;
    ASSERT_TRUE(Release());

    char linked[4096] = {};
    ASSERT_GT(readlink(local().c_str(), linked, sizeof linked - 1), 0);
    EXPECT_EQ(std::string(linked), target);
    EXPECT_EQ(ReadFile(backup), old);
    const std::string ini = ReadFile(target);
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=300\n"), std::string::npos) << ini;
    EXPECT_EQ(CountEntries(ini), 50);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(dotfiles.path()), (std::vector<std::string>{"Quietlight.ini", "backup.ini"}));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
}

TEST_F(SettingsTest, AChangeReachesTheDiskWhenItIsMadeNotOnlyAtExit) {
    Open();
    LoadSettings(settings);
    settings.delaySeconds = 45;
    ASSERT_TRUE(SaveSettingsNow(settings));
    EXPECT_NE(ReadFile(local()).find("[NPrefs/app_ints]\n0=45\n"), std::string::npos);
    // The store stays installed and usable.
    ASSERT_NE(wxConfigBase::Get(false), nullptr);
    settings.delaySeconds = 46;
    ASSERT_TRUE(Release());
    EXPECT_NE(ReadFile(local()).find("[NPrefs/app_ints]\n0=46\n"), std::string::npos);
    EXPECT_FALSE(WriteConfigNow());
}

TEST_F(SettingsTest, AFailedWriteSaysWhyAndLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old = "[NPrefs/app_ints]\n0=42\n";
    // Each way the write can fail, set up and undone around the release.
    struct ReadOnlyFolder {
        const std::string& folder;
        WithoutFileOverride asAnOrdinaryUser;
        explicit ReadOnlyFolder(const std::string& f) : folder(f) { chmod(folder.c_str(), 0555); }
        ~ReadOnlyFolder() { chmod(folder.c_str(), 0755); }
    };
    // A full disk, as far as this process can tell: no file may grow past a few bytes.
    struct FullDisk {
        rlimit saved{};
        void (*handler)(int);
        FullDisk() : handler(signal(SIGXFSZ, SIG_IGN)) {
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit tiny = saved;
            tiny.rlim_cur = 8;
            setrlimit(RLIMIT_FSIZE, &tiny);
        }
        ~FullDisk() {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, handler);
        }
    };
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"read-only folder", "Permission denied"}, {"full disk", "too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(local(), old);
        Open();
        LoadSettings(settings);
        settings.delaySeconds = 300;
        std::string error;
        if (std::string(c.name) == "full disk") {
            FullDisk full;
            EXPECT_FALSE(Release(&error));
        } else {
            ReadOnlyFolder readOnly(dir.path());
            EXPECT_FALSE(Release(&error));
        }
        EXPECT_NE(error.find(local()), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(ReadFile(local()), old);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
        settings.delaySeconds = -1;
    }

    // The settings folder could not be created.
    std::string error;
    wxConfigBase::Set(OpenConfigStore("Quietlight", "Vendor", dir / "missing/local.ini", global()));
    EXPECT_FALSE(Release(&error));
    EXPECT_NE(error.find(dir / "missing/local.ini"), std::string::npos) << error;
}

// The files of settings_files/, each NAME.ini (with NAME.all-users.ini beside it where an
// administrator gives defaults) and NAME.written.ini, the bytes the program wrote for it when
// its settings were globals. Loaded and saved unchanged, each gives those bytes again; and a
// file so written, loaded and saved again, comes back byte for byte.
TEST_F(SettingsTest, LoadedAndSavedUnchangedAFileComesBackByteForByte) {
    const std::string folder = QUIETLIGHT_SETTINGS_FILES;
    int cases = 0;
    for (const std::string& name : Names(folder)) {
        const std::string::size_type stem = name.find(".written.ini");
        if (stem == std::string::npos) continue;
        const std::string base = folder + "/" + name.substr(0, stem);
        const std::string written = ReadFile(folder + "/" + name);
        const std::string allUsers = base + ".all-users.ini";
        if (access(allUsers.c_str(), F_OK) == 0) WriteFile(global(), ReadFile(allUsers));
        else unlink(global().c_str());
        const std::string found[] = {ReadFile(base + ".ini"), written};
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(name + (pass == 0 ? " as found" : " as written"));
            WriteFile(local(), found[pass]);
            Open();
            settings = Settings();
            ASSERT_TRUE(LoadSettings(settings));
            ASSERT_TRUE(Release());
            EXPECT_EQ(ReadFile(local()), written);
        }
        ++cases;
    }
    EXPECT_GT(cases, 0) << "no settings files in " << folder;
}

TEST(ParsePrefInt, AcceptsOnlyWholeDecimal32BitNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},           {"600", true, 600},         {"-1", true, -1},
        {" 42 ", true, 42},       {"0600", true, 600},        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},               {"2147483648", false, 7},
        {"99999999999999999999", false, 7},                   {"", false, 7},
        {"abc", false, 7},        {"12abc", false, 7},        {"1.5", false, 7},
        {"0x10", false, 7},
    };
    for (const Case& c : cases) {
        int value = 7;
        EXPECT_EQ(ParsePrefInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The program and its help viewer each hold the file as they read it at their start, and each
// writes its own part: neither undoes what the other wrote since, in either order, and a file
// that became unreadable in between is left alone.
TEST_F(SettingsTest, TwoProgramsSharingTheFileEachWriteOnlyTheirPart) {
    const wxString viewerGroup = "/wxWindows/wxHtmlHelpController";
    WriteFile(local(), "[NPrefs]\nlang_affichage=57\n[wxWindows/wxHtmlHelpController]\nhcW=700\n");
    ConfigStore resident("Quietlight", "Vendor", local(), global());
    resident.SetWrittenEntries(WrittenEntries::AllButGroup, viewerGroup);
    ConfigStore viewer("Quietlight", "Vendor", local(), global());
    viewer.SetWrittenEntries(WrittenEntries::GroupOnly, viewerGroup);

    // The viewer closes (its window grew), then the user changes the language, then the
    // viewer opens and closes again, and the resident program ends.
    viewer.Write(viewerGroup + "/hcW", 900);
    viewer.Write("/NPrefs/lang_affichage", 12);  // not its own: never written
    std::string error;
    ASSERT_TRUE(viewer.WriteLocalFile(&error)) << error;
    resident.Write("/NPrefs/lang_affichage", 79);
    resident.Write(viewerGroup + "/hcW", 1);  // not its own: never written
    ASSERT_TRUE(resident.WriteLocalFile(&error)) << error;
    viewer.Write(viewerGroup + "/hcH", 600);
    ASSERT_TRUE(viewer.WriteLocalFile(&error)) << error;
    ASSERT_TRUE(resident.WriteLocalFile(&error)) << error;
    wxFileConfig written(wxString(), wxString(), local(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(written.Read("/NPrefs/lang_affichage", 0L), 79) << ReadFile(local());
    EXPECT_EQ(written.Read(viewerGroup + "/hcW", 0L), 900) << ReadFile(local());
    EXPECT_EQ(written.Read(viewerGroup + "/hcH", 0L), 600) << ReadFile(local());
    EXPECT_EQ(CountEntries(ReadFile(local())), 3) << ReadFile(local());

    // Damaged on disk meanwhile (here: too large): neither writes over it.
    const std::string damaged = "[NPrefs]\n;" + std::string(kMaxConfigFileBytes, 'x') + "\n";
    WriteFile(local(), damaged);
    EXPECT_FALSE(resident.WriteLocalFile(&error));
    EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
    EXPECT_FALSE(viewer.WriteLocalFile(&error));
    EXPECT_EQ(ReadFile(local()), damaged);
}

// While the other program writes (it holds the folder's lock), a write waits for it, and gives
// up with one line when it is held too long.
TEST_F(SettingsTest, ASharedWriteWaitsForTheOtherWriterWithinABound) {
    ConfigStore viewer("Quietlight", "Vendor", local(), global());
    viewer.SetWrittenEntries(WrittenEntries::GroupOnly, "/wxWindows/wxHtmlHelpController");
    viewer.Write("/wxWindows/wxHtmlHelpController/hcW", 900);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::string error;
    EXPECT_FALSE(viewer.WriteLocalFile(&error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
    close(folder);
    EXPECT_TRUE(viewer.WriteLocalFile(&error)) << error;
    EXPECT_EQ(ReadFile(local()), "[wxWindows]\n[wxWindows/wxHtmlHelpController]\nhcW=900\n");
}

// "Don't ask again" from the update program, while another program writes the file (it holds
// the folder's lock): the update program waits for it, then writes its entry alone, so that
// what the other wrote stays and the entry is not put back by it. A writer of every entry
// waits as well.
TEST_F(SettingsTest, EveryWriterWaitsForTheLockAndTheStartupCheckIsWrittenAlone) {
    WriteFile(local(), "[NPrefs]\nauto_update=1\nlang_affichage=57\n");
    ConfigPaths paths;
    paths.userFile = local();
    paths.allUsersFile = global();
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    // The other writer: replaces the file while it holds the lock, and lets go.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteFile(local(), "[NPrefs]\nauto_update=1\nlang_affichage=79\n");
        close(folder);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool written = TurnOffStartupCheck(paths);
    const auto waited = std::chrono::steady_clock::now() - start;
    other.join();
    ASSERT_TRUE(written);
    EXPECT_GE(waited, std::chrono::milliseconds(250)) << "it wrote without waiting for the lock";
    wxFileConfig after(wxString(), wxString(), local(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(after.Read("/NPrefs/auto_update", -1L), 0) << ReadFile(local());
    EXPECT_EQ(after.Read("/NPrefs/lang_affichage", 0L), 79) << ReadFile(local());

    ConfigStore all("Quietlight", "Vendor", local(), global());
    const int again = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(again, LOCK_EX), 0);
    std::string error;
    EXPECT_FALSE(all.WriteLocalFile(&error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    close(again);
}
