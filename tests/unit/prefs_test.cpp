/*
 * Checks the path a preference takes between the program's global variables, the installed
 * configuration store and two ini files, one per user and one for all users. A typical test writes
 * raw bytes to those files, opens and installs a store, calls LoadPrefs to fill the globals,
 * changes some, then releases the store and compares the bytes on disk. The globals outlive a
 * test, so the fixture saves and restores them, and loops that reuse them put them back by hand
 * between rounds. LoadPrefs and SavePrefs work on whichever store is installed, so a store must be
 * in place before either is called. The later tests cover files that cannot be read, writes that
 * fail and the parsing of numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include "base/config_store.h"
#include "base/prefs.h"
#include "temp_dir.h"
#include "without_file_override.h"

namespace {

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Names(const std::string& folder) {
    // A folder that cannot be opened gives an empty list, the same as an empty folder. The tests
    // compare the result with an exact list, so a temporary file left beside the settings makes
    // them fail.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir returns entries in no fixed order, so the exact comparisons need the sort. It goes
    // by byte value, which puts "Quietlight.ini" before "backup.ini".
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps the bytes as they are on disk. A missing file reads as an empty string, not as
// an error, so searches for expected text then fail with nothing found.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The unnamed stream is destroyed at the end of the statement, so the
// text is flushed and the file closed before a store opens it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts lines that hold '=' and do not start a section: "[NPrefs/app_ints]\n0=-1\n1=0\n" gives 2.
// Keys are not compared, so a duplicated key counts twice and pushes a total past the expected 50.
int CountEntries(const std::string& ini) {
    int entries = 0;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '[' && line.find('=') != std::string::npos) ++entries;
    return entries;
}

// Installs a store over two files as the program does, and puts every preference back to its
// built-in value afterwards so that tests do not leak into each other.
class PrefsTest : public testing::Test {
protected:
    void SetUp() override { Snapshot(); }
    // wxConfigBase::Set returns the store that was installed, or null after Release, and deleting
    // null does nothing. The fixture's members are destroyed after TearDown, so a store still
    // installed goes before the folder its files live in.
    void TearDown() override {
        delete wxConfigBase::Set(nullptr);
        Restore();
    }

    // The installed store belongs to wxConfigBase and the returned pointer is only for looking at
    // it. The result of Set is dropped here, so the previous store must already be released when a
    // test opens a second one.
    NConfigStore* Open() {
        NConfigStore* store = OpenConfigStore("Quietlight", "Vendor", local(), global());
        wxConfigBase::Set(store);
        return store;
    }
    // Releasing the store is what writes the per-user file.
    bool Release(std::string* error = nullptr) {
        // SavePrefs needs the installed store, so it comes before Set(nullptr) takes the store out
        // and passes it on to be closed. The result tells whether closing succeeded, and a failure
        // leaves its reason in error.
        SavePrefs();
        return CloseConfigStore(wxConfigBase::Set(nullptr), error);
    }

    std::string local() const { return dir / "local.ini"; }
    std::string global() const { return dir / "global.ini"; }

    // GoogleTest builds a new fixture object for each test, so no test sees another's files.
    TempDir dir;

private:
    // Holds one copy of each stored preference: 12 single values, 8 recent files and three arrays
    // of 10 make the 50 entries the tests count. A new preference has to be added here, in
    // Snapshot and in Restore, or its value leaks into later tests.
    struct Saved {
        int systeme_unites, frame_x, frame_y, frame_width, frame_height, lang_affichage;
        wxChar decimal_separator, date_separator;
        bool frame_maximized, confirm_close, objets_serie, auto_update;
        wxString recent_files[8], app_strings[10];
        int custom_colors[10], app_ints[10];
    } saved;

    // Runs before the test body, so it captures the values the globals had before this test loaded
    // or changed anything.
    void Snapshot() {
        saved.systeme_unites = systeme_unites; saved.frame_x = frame_x; saved.frame_y = frame_y;
        saved.frame_width = frame_width; saved.frame_height = frame_height;
        saved.lang_affichage = lang_affichage; saved.decimal_separator = decimal_separator;
        saved.date_separator = date_separator; saved.frame_maximized = frame_maximized;
        saved.confirm_close = confirm_close; saved.objets_serie = objets_serie;
        saved.auto_update = auto_update;
        for (int i = 0; i < 8; ++i) saved.recent_files[i] = recent_files[i];
        for (int i = 0; i < 10; ++i) {
            saved.app_strings[i] = app_strings[i];
            saved.custom_colors[i] = custom_colors[i];
            saved.app_ints[i] = app_ints[i];
        }
    }
    // Mirrors Snapshot field by field. It runs after the store is gone, so the values put back
    // cannot end up in this test's files.
    void Restore() {
        systeme_unites = saved.systeme_unites; frame_x = saved.frame_x; frame_y = saved.frame_y;
        frame_width = saved.frame_width; frame_height = saved.frame_height;
        lang_affichage = saved.lang_affichage; decimal_separator = saved.decimal_separator;
        date_separator = saved.date_separator; frame_maximized = saved.frame_maximized;
        confirm_close = saved.confirm_close; objets_serie = saved.objets_serie;
        auto_update = saved.auto_update;
        for (int i = 0; i < 8; ++i) recent_files[i] = saved.recent_files[i];
        for (int i = 0; i < 10; ++i) {
            app_strings[i] = saved.app_strings[i];
            custom_colors[i] = saved.custom_colors[i];
            app_ints[i] = saved.app_ints[i];
        }
    }
};

} // namespace

TEST_F(PrefsTest, WithoutAStoreNothingIsReadOrWritten) {
    // SetUp installs no store, but this also clears one left by earlier code in the process.
    delete wxConfigBase::Set(nullptr);
    EXPECT_FALSE(LoadPrefs());
    EXPECT_FALSE(SavePrefs());
    // Passing false asks only for what is installed. The default argument would let wxWidgets
    // create a store on demand and hide the result being tested.
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

TEST_F(PrefsTest, FirstRunWritesAllFiftyEntriesWithBuiltInValues) {
    Open();
    // Neither file exists at this point, yet loading succeeds and the globals keep their built-in
    // values.
    ASSERT_TRUE(LoadPrefs());
    EXPECT_EQ(app_ints[0], -1);
    EXPECT_EQ(custom_colors[9], -8388544);
    Release();

    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("auto_update=0"), std::string::npos);
    // The header and two lines are matched as one piece, which also fixes their order and shows
    // that nothing is written between them.
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=-1\n1=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("decimal_separator=,"), std::string::npos);
}

TEST_F(PrefsTest, AllUsersValuesApplyUnlessTheUserOverridesThemAndAreNeverCopied) {
    // The user's frame_height equals this file's 700, while the user's app_ints entry 1 is 222
    // against 150 here. The two cases must be treated differently when the store is released.
    const std::string globalText =
        "[NPrefs]\nauto_update=1\nframe_width=1234\nframe_height=700\n"
        "[NPrefs/app_ints]\n0=42\n1=150\n";
    WriteFile(global(), globalText);
    WriteFile(local(), "[NPrefs]\nframe_height=700\n[NPrefs/app_ints]\n1=222\n"
                       "[NPrefs/recent_files]\n3=/home/me/a b.txt\n4=$HOME/kept as written\n");
    Open();
    LoadPrefs();
    EXPECT_TRUE(auto_update);
    EXPECT_EQ(frame_width, 1234);
    EXPECT_EQ(app_ints[0], 42);
    EXPECT_EQ(app_ints[1], 222);
    EXPECT_EQ(recent_files[3], "/home/me/a b.txt");
    // wxConfigBase expands environment variables in values by default, which would turn $HOME into
    // a folder name. A path has to come back exactly as stored.
    EXPECT_EQ(recent_files[4], "$HOME/kept as written");
    // False is also the built-in value, but it differs from the all-users 1. It must be written,
    // or the next run would take the 1 again.
    auto_update = false;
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
    // Of the five all-users entries, auto_update and app_ints entry 1 differ for this user and are
    // written. The three that match, frame_width, frame_height and app_ints entry 0, are left out,
    // giving 47.
    EXPECT_EQ(CountEntries(ini), 50 - 3) << ini;

    WriteFile(global(), "[NPrefs]\nframe_width=999\n");
    Open();
    LoadPrefs();
    // The new width can only get through because the release above left frame_width out of the
    // per-user file.
    EXPECT_EQ(frame_width, 999);
}

TEST_F(PrefsTest, SeparatorsTakeTheFirstCharacterAndIgnoreEmptyText) {
    WriteFile(local(), "[NPrefs]\ndecimal_separator=\ndate_separator=;.\n");
    Open();
    LoadPrefs();
    // Empty text leaves the built-in comma in place, and ";." gives ';' with the rest dropped.
    EXPECT_EQ(decimal_separator, wxChar(','));
    EXPECT_EQ(date_separator, wxChar(';'));
}

TEST_F(PrefsTest, DamagedFilesLoadWhatIsUsableAndAreWrittenBackSound) {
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
    ASSERT_TRUE(LoadPrefs());
    // Text, an empty value, trailing letters and numbers outside 32 bits are each refused whole.
    // So "12abc" gives the default 600 and not 12, and -2147483649, one below the smallest int,
    // leaves systeme_unites at 1.
    EXPECT_EQ(frame_x, -1);
    EXPECT_EQ(frame_y, -1);
    EXPECT_EQ(frame_width, 800);
    EXPECT_EQ(frame_height, 600);
    EXPECT_EQ(systeme_unites, 1);
    EXPECT_EQ(lang_affichage, 0);
    EXPECT_FALSE(auto_update);
    EXPECT_EQ(systeme_unites, 1);
    EXPECT_EQ(app_ints[0], 15);
    EXPECT_EQ(app_ints[1], 2);   // the cut last line still reads
    EXPECT_FALSE(app_strings[0].empty());
    Release();

    // The rewrite is built from the loaded values, so each entry appears once and bad input is
    // gone. The last check works because FromUTF8 returns an empty string for bytes that are not
    // valid UTF-8.
    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("frame_width=800\n"), std::string::npos);
    EXPECT_EQ(ini.find("garbage"), std::string::npos);
    EXPECT_EQ(ini.find("abc"), std::string::npos);
    // The first and last match being at the same place means the duplicated key was written once.
    EXPECT_EQ(ini.find("confirm_close="), ini.rfind("confirm_close="));
    // Whatever the damaged file held, what comes back is valid UTF-8.
    EXPECT_TRUE(wxString::FromUTF8(ini.data(), ini.size()).length() > 0);
}

TEST_F(PrefsTest, ALineInAnotherEncodingSpoilsNoOtherLine) {
    // One Latin-1 line (an older editor) beside UTF-8 lines: each reads as its own encoding, and
    // the rewrite keeps both texts intact as UTF-8.
    // A Latin-1 line between UTF-8 lines: the lines after it are UTF-8 again.
    WriteFile(local(), "\xEF\xBB\xBF[NPrefs/recent_files]\n"
                       "0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"
                       "1=/home/me/caf\xE9.txt\n"
                       "2=/home/me/na\xC3\xAFve.txt\n"
                       "3=/home/me/\xC3\xBC.txt\n");
    Open();
    LoadPrefs();
    EXPECT_EQ(recent_files[0], wxString::FromUTF8("/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt"));
    EXPECT_EQ(recent_files[1], wxString::FromUTF8("/home/me/caf\xC3\xA9.txt"));
    EXPECT_EQ(recent_files[2], wxString::FromUTF8("/home/me/na\xC3\xAFve.txt"));
    EXPECT_EQ(recent_files[3], wxString::FromUTF8("/home/me/\xC3\xBC.txt"));
    Release();
    const std::string ini = ReadFile(local());
    EXPECT_NE(ini.find("0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("1=/home/me/caf\xC3\xA9.txt\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("2=/home/me/na\xC3\xAFve.txt\n3=/home/me/\xC3\xBC.txt\n"), std::string::npos)
        << ini;
}

TEST_F(PrefsTest, UnicodeByteOrderMarksNameTheEncodingOfTheWholeFile) {
    // Every encoding an editor offers, each with a character beyond 16 bits (a surrogate pair
    // in UTF-16) and Windows line ends; what is written back is UTF-8 without a mark.
    const std::wstring text = L"[NPrefs/recent_files]\r\n0=/home/me/\u00e9t\u00e9 \u20ac\U0001F600.txt\r\n"
                              L"[NPrefs/app_ints]\r\n0=42\r\n";
    // The table below keeps references to these converters, so they have to live as long as it
    // does.
    const wxMBConvUTF16LE utf16le;
    const wxMBConvUTF16BE utf16be;
    const wxMBConvUTF32LE utf32le;
    const wxMBConvUTF32BE utf32be;
    // The UTF-32 marks contain zero bytes, hence the explicit lengths. The UTF-32LE mark begins
    // with the two bytes of the UTF-16LE one, so both rows pass only if the longer mark is told
    // apart from the shorter.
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
        // The converters add no mark, so it is put in front by hand. Plain letters in UTF-16 and
        // UTF-32 contain zero bytes, so the length comes from the buffer and not from a search for
        // a terminator.
        const wxCharBuffer body = wxString(text).mb_str(encoding.conv);
        WriteFile(local(), encoding.mark + std::string(body.data(), body.length()));
        NConfigStore* store = Open();
        EXPECT_TRUE(store->Problems().empty());
        LoadPrefs();
        EXPECT_EQ(recent_files[0], expected);
        EXPECT_EQ(app_ints[0], 42);
        ASSERT_TRUE(Release());
        const std::string ini = ReadFile(local());
        // Finding the section at position 0 shows that no mark precedes it.
        EXPECT_EQ(ini.rfind("[NPrefs]", 0), 0u) << ini;
        EXPECT_NE(ini.find("0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80.txt\n"),
                  std::string::npos) << ini;
        // A carriage return kept from the Windows line ends would break this match.
        EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=42\n"), std::string::npos) << ini;
        // Each round expects the same values, so without this reset a round that loaded nothing
        // would pass on what the last one left.
        app_ints[0] = -1;
        recent_files[0].clear();
    }
}

TEST_F(PrefsTest, AFileThatCannotBeReadIsNeitherReadNorEverWritten) {
    const std::string valid = "[NPrefs/app_ints]\n0=42\n";
    // A file of exactly the limit is read; one byte more is not.
    std::string atLimit = valid + "; ";
    // The 25 bytes so far, the filler and the final newline add up to the limit exactly. The
    // filler follows "; " and so forms a comment line that adds no entry.
    atLimit += std::string(kMaxConfigFileBytes - atLimit.size() - 1, 'x') + "\n";
    // In the last row the bytes 00 D8 are the first half of a UTF-16 surrogate pair, but '='
    // follows in place of the second half, so the text cannot be decoded. The explicit length of
    // 10 keeps its zero bytes.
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
            // The mode is set after writing, since a file without write permission could not be
            // filled. chmod also ignores the process's umask, so the mode is exact.
            ASSERT_EQ(chmod(local().c_str(), c.mode), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat(local().c_str(), &before), 0);
        {
            // Permission bits do not bind a process with root's rights, which could read even a
            // file of mode 0000. The scope runs from opening to release, so both happen under the
            // same conditions.
            WithoutFileOverride asAnOrdinaryUser;
            NConfigStore* store = Open();
            ASSERT_EQ(store->Problems().size(), 1u);
            const wxString problem = store->Problems()[0];
            EXPECT_NE(problem.find(local()), wxString::npos) << problem;
            EXPECT_NE(problem.find(c.why), wxString::npos) << problem;
            EXPECT_FALSE(store->MayWriteLocalFile());
            LoadPrefs();
            // The permission and size cases do hold 0=42, so the default -1 shows that the content
            // was left alone.
            EXPECT_EQ(app_ints[0], -1);
            // Neither a change from the menu nor the end of the run writes it.
            app_ints[0] = 77;
            SavePrefs();
            // Leaving an unreadable file alone does not count as a failed write, so this and the
            // release both report success.
            EXPECT_TRUE(WriteConfigNow());
            EXPECT_TRUE(Release());
        }
        struct stat after;
        ASSERT_EQ(lstat(local().c_str(), &after), 0);
        // A new inode would mean the file was replaced, and a new modification time that it was
        // written in place. Together with the mode they rule out both ways of saving.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
        if (c.text.empty()) {
            rmdir(local().c_str());
        } else {
            // Read permission has to be back before the bytes can be compared. The file is then
            // removed so that the next case can put a folder or a file of another mode at the same
            // name.
            chmod(local().c_str(), 0644);
            EXPECT_EQ(ReadFile(local()), c.text);
            unlink(local().c_str());
        }
        // The 77 set above would otherwise make the next case fail its check for -1.
        app_ints[0] = -1;
    }

    WriteFile(local(), atLimit);
    NConfigStore* store = Open();
    EXPECT_TRUE(store->Problems().empty());
    EXPECT_TRUE(store->MayWriteLocalFile());
    LoadPrefs();
    EXPECT_EQ(app_ints[0], 42);
    EXPECT_TRUE(Release());
    EXPECT_EQ(CountEntries(ReadFile(local())), 50);
}

TEST_F(PrefsTest, AnAllUsersFileOverTheLimitIsIgnored) {
    WriteFile(global(), "[NPrefs]\nframe_width=1234\n;" + std::string(kMaxConfigFileBytes, 'x') + "\n");
    NConfigStore* store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find(global()), wxString::npos) << store->Problems()[0];
    // Trouble with the all-users file does not lock the per-user file, unlike trouble with the
    // per-user file itself.
    EXPECT_TRUE(store->MayWriteLocalFile());
    LoadPrefs();
    EXPECT_EQ(frame_width, 800);
    EXPECT_TRUE(Release());
    // With no all-users values in force there is nothing to leave out, so all 50 entries are
    // written, not 47 as when three matched.
    EXPECT_EQ(CountEntries(ReadFile(local())), 50);
}

TEST_F(PrefsTest, TheSaveReplacesTheFileWholeAndKeepsALinkToIt) {
    // People keep their settings in a dotfiles folder and link them; another name for the old
    // file (a hard link, a backup tool's) must still see the old text, whole.
    TempDir dotfiles;
    const std::string target = dotfiles / "Quietlight.ini", backup = dotfiles / "backup.ini";
    const std::string old = "[NPrefs/app_ints]\n0=42\n";
    WriteFile(target, old);
    // 0600 is narrower than the mode a new file usually gets, so a replacement that did not copy
    // the old mode would show.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(link(target.c_str(), backup.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), local().c_str()), 0);

    Open();
    LoadPrefs();
    EXPECT_EQ(app_ints[0], 42);
    app_ints[0] = 300;
    ASSERT_TRUE(Release());

    char linked[4096] = {};
    // readlink fails on a regular file, so this also catches a save that replaced the link itself.
    // It adds no terminator, and the zeroed buffer with one byte held back supplies it.
    ASSERT_GT(readlink(local().c_str(), linked, sizeof linked - 1), 0);
    EXPECT_EQ(std::string(linked), target);
    // The backup shares its inode with the old target. Writing in place would change both, so the
    // old text here shows that a new file took the target's name.
    EXPECT_EQ(ReadFile(backup), old);
    const std::string ini = ReadFile(target);
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=300\n"), std::string::npos) << ini;
    EXPECT_EQ(CountEntries(ini), 50);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The extra parentheses keep the macro from reading the comma inside the braces as the start
    // of another argument.
    EXPECT_EQ(Names(dotfiles.path()), (std::vector<std::string>{"Quietlight.ini", "backup.ini"}));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
}

TEST_F(PrefsTest, AChangeReachesTheDiskWhenItIsMadeNotOnlyAtExit) {
    Open();
    LoadPrefs();
    app_ints[0] = 45;
    // SavePrefs moves the globals into the store and WriteConfigNow takes the store to disk.
    // Without the first call the file would not hold the 45.
    SavePrefs();
    ASSERT_TRUE(WriteConfigNow());
    EXPECT_NE(ReadFile(local()).find("[NPrefs/app_ints]\n0=45\n"), std::string::npos);
    // The store stays installed and usable.
    ASSERT_NE(wxConfigBase::Get(false), nullptr);
    app_ints[0] = 46;
    ASSERT_TRUE(Release());
    EXPECT_NE(ReadFile(local()).find("[NPrefs/app_ints]\n0=46\n"), std::string::npos);
    // Release took the store out, so there is nothing left to write and the call reports false.
    EXPECT_FALSE(WriteConfigNow());
}

TEST_F(PrefsTest, AFailedWriteSaysWhyAndLeavesTheOldFileAndNoTemporaryFile) {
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
        // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with "File too large" instead, so it must be set before the limit
        // and put back after it.
        FullDisk() : handler(signal(SIGXFSZ, SIG_IGN)) {
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit tiny = saved;
            // Only the soft limit is lowered. The hard limit stays, so the destructor may raise
            // the soft one again without special rights.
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
        LoadPrefs();
        app_ints[0] = 300;
        std::string error;
        if (std::string(c.name) == "full disk") {
            // The limit covers every file the process writes, so it is held only around the
            // release and is gone before the checks below.
            FullDisk full;
            EXPECT_FALSE(Release(&error));
        } else {
            ReadOnlyFolder readOnly(dir.path());
            EXPECT_FALSE(Release(&error));
        }
        EXPECT_NE(error.find(local()), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // The old text survives because the failure comes before the new file takes over the name.
        EXPECT_EQ(ReadFile(local()), old);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"local.ini"});
        app_ints[0] = -1;
    }

    // The settings folder could not be created.
    std::string error;
    // Open always uses local(), so this case installs its own store, over a path whose folder does
    // not exist. Release then works on it as usual.
    wxConfigBase::Set(OpenConfigStore("Quietlight", "Vendor", dir / "missing/local.ini", global()));
    EXPECT_FALSE(Release(&error));
    EXPECT_NE(error.find(dir / "missing/local.ini"), std::string::npos) << error;
}

// A refused text must leave the caller's variable untouched, which is how a damaged entry keeps
// its default. Surrounding spaces are accepted, and "0600" is 600 because a leading zero does not
// mean octal. The smallest int is written as -2147483647 - 1 since 2147483648 does not fit an int.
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
        // No accepted text in the table is 7, so finding 7 afterwards means the parser wrote
        // nothing.
        int value = 7;
        EXPECT_EQ(ParsePrefInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
