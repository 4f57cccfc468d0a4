#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>

#include "app/config_store.h"
#include "app/prefs.h"
#include "temp_dir.h"

namespace {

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

// Installs a store over two files as the program does, and puts every preference back to its
// built-in value afterwards so that tests do not leak into each other.
class PrefsTest : public testing::Test {
protected:
    void SetUp() override { Snapshot(); }
    void TearDown() override {
        delete wxConfigBase::Set(nullptr);
        Restore();
    }

    void Open() { wxConfigBase::Set(OpenConfigStore("Quietlight", "Vendor", local(), global())); }
    // Releasing the store is what writes the per-user file.
    void Release() {
        SavePrefs();
        CloseConfigStore(static_cast<wxFileConfig*>(wxConfigBase::Set(nullptr)), local());
    }

    std::string local() const { return dir / "local.ini"; }
    std::string global() const { return dir / "global.ini"; }

    TempDir dir;

private:
    struct Saved {
        int systeme_unites, frame_x, frame_y, frame_width, frame_height, lang_affichage;
        wxChar decimal_separator, date_separator;
        bool frame_maximized, confirm_close, objets_serie, auto_update;
        wxString recent_files[8], app_strings[10];
        int custom_colors[10], app_ints[10];
    } saved;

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
    delete wxConfigBase::Set(nullptr);
    EXPECT_FALSE(LoadPrefs());
    EXPECT_FALSE(SavePrefs());
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);
}

TEST_F(PrefsTest, FirstRunWritesAllFiftyEntriesWithBuiltInValues) {
    Open();
    ASSERT_TRUE(LoadPrefs());
    EXPECT_EQ(app_ints[0], -1);
    EXPECT_EQ(custom_colors[9], -8388544);
    Release();

    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("auto_update=0"), std::string::npos);
    EXPECT_NE(ini.find("[NPrefs/app_ints]\n0=-1\n1=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("decimal_separator=,"), std::string::npos);
}

TEST_F(PrefsTest, AllUsersValuesApplyUnlessTheUserOverridesThemAndAreNeverWritten) {
    const std::string globalText =
        "[NPrefs]\nauto_update=1\nframe_width=1234\n[NPrefs/app_ints]\n0=42\n1=150\n";
    WriteFile(global(), globalText);
    WriteFile(local(), "[NPrefs/app_ints]\n1=222\n[NPrefs/recent_files]\n3=/home/me/a b.txt\n"
                       "4=$HOME/kept as written\n");
    Open();
    LoadPrefs();
    EXPECT_TRUE(auto_update);
    EXPECT_EQ(frame_width, 1234);
    EXPECT_EQ(app_ints[0], 42);
    EXPECT_EQ(app_ints[1], 222);
    EXPECT_EQ(recent_files[3], "/home/me/a b.txt");
    EXPECT_EQ(recent_files[4], "$HOME/kept as written");
    auto_update = false;
    Release();

    EXPECT_EQ(ReadFile(global()), globalText);
    const std::string ini = ReadFile(local());
    EXPECT_NE(ini.find("auto_update=0"), std::string::npos);
    EXPECT_NE(ini.find("frame_width=1234"), std::string::npos);
    EXPECT_NE(ini.find("3=/home/me/a b.txt"), std::string::npos);
    EXPECT_NE(ini.find("4=$HOME/kept as written"), std::string::npos);
}

TEST_F(PrefsTest, SeparatorsTakeTheFirstCharacterAndIgnoreEmptyText) {
    WriteFile(local(), "[NPrefs]\ndecimal_separator=\ndate_separator=;.\n");
    Open();
    LoadPrefs();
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

    const std::string ini = ReadFile(local());
    EXPECT_EQ(CountEntries(ini), 50) << ini;
    EXPECT_NE(ini.find("frame_width=800\n"), std::string::npos);
    EXPECT_EQ(ini.find("garbage"), std::string::npos);
    EXPECT_EQ(ini.find("abc"), std::string::npos);
    EXPECT_EQ(ini.find("confirm_close="), ini.rfind("confirm_close="));
    // Whatever the damaged file held, what comes back is valid UTF-8.
    EXPECT_TRUE(wxString::FromUTF8(ini.data(), ini.size()).length() > 0);
}

TEST_F(PrefsTest, ALineInAnotherEncodingSpoilsNoOtherLine) {
    // One Latin-1 line (an older editor) beside UTF-8 lines: each reads as its own encoding, and
    // the rewrite keeps both texts intact as UTF-8.
    WriteFile(local(), "\xEF\xBB\xBF[NPrefs/recent_files]\n"
                       "0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"
                       "1=/home/me/caf\xE9.txt\n");
    Open();
    LoadPrefs();
    EXPECT_EQ(recent_files[0], wxString::FromUTF8("/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt"));
    EXPECT_EQ(recent_files[1], wxString::FromUTF8("/home/me/caf\xC3\xA9.txt"));
    Release();
    const std::string ini = ReadFile(local());
    EXPECT_NE(ini.find("0=/home/me/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("1=/home/me/caf\xC3\xA9.txt\n"), std::string::npos) << ini;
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
