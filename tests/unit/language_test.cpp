#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <unistd.h>
#include <string>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "tests/unit/scoped_env.h"
#include "tests/unit/temp_dir.h"
#include "ui/language.h"

namespace {

// Sets LC_ALL (which the toolkit reads first for the system language) for one scope.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value) {
        const char* old = std::getenv("LC_ALL");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (m_had) setenv("LC_ALL", m_old.c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(ResolveLanguage, StoredCodesMapToEnglishOrFrench) {
    struct Case {
        int code, expected;
    } cases[] = {
        {57, 57}, {79, 79}, {80, 79}, {81, 79}, {82, 79}, {83, 79}, {84, 79},
        {78, 57}, {85, 57}, {3, 57}, {59, 57}, {-5, 57},
        // Stored codes are never this toolkit's own numbers.
        {wxLANGUAGE_FRENCH, 57}, {wxLANGUAGE_ENGLISH, 57},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveLanguage(c.code), c.expected) << c.code;
}

// Every language the toolkit knows maps to French exactly when its database calls it French,
// so each regional French the system can report is French here, and nothing else is.
TEST(ResolveLanguage, ToolkitLanguagesMapByTheirFamily) {
    int french = 0;
    for (int lang = wxLANGUAGE_DEFAULT; lang < wxLANGUAGE_USER_DEFINED; ++lang) {
        const wxLanguageInfo* info = wxLocale::GetLanguageInfo(lang);
        const wxString name = info ? info->CanonicalName : wxString();
        const bool isFrench = name == "fr" || name.StartsWith("fr_");
        french += isFrench;
        EXPECT_EQ(StoredCodeOfToolkitLanguage(lang), isFrench ? 79 : 57) << lang << " " << name;
    }
    EXPECT_EQ(french, wxLANGUAGE_FRENCH_WALLIS_AND_FUTUNA - wxLANGUAGE_FRENCH + 1);
}

// The system's language is known only for a locale the system has (tools/install-deps.sh --test
// generates these); any other counts as unknown, hence English.
TEST(ResolveLanguage, SystemLanguageWhenNoneChosen) {
    struct Case {
        const char* locale;
        bool installed;
        int expected;
    } cases[] = {
        {"fr_FR.UTF-8", true, 79}, {"fr_CA.UTF-8", true, 79},
        // This toolkit numbers Bemba (Zambia) 80, a stored number of French.
        {"bem_ZM.UTF-8", true, 57},
        {"C", true, 57}, {"C.UTF-8", true, 57},
        {"xx_YY.UTF-8", false, 57},
    };
    for (const Case& c : cases) {
        if (c.installed) {
            locale_t probe = newlocale(LC_ALL_MASK, c.locale, static_cast<locale_t>(0));
            ASSERT_NE(probe, static_cast<locale_t>(0))
                << "locale " << c.locale << " is not installed (run tools/install-deps.sh --test)";
            freelocale(probe);
        }
        ScopedLcAll locale(c.locale);
        EXPECT_EQ(ResolveLanguage(0), c.expected) << c.locale;
    }
}

// The toolkit reads the language from other locale variables too: French named in one of them
// alone is asked of it, not taken for English unseen.
TEST(ResolveLanguage, FrenchInAnyLocaleVariable) {
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    ScopedEnv language("LANGUAGE", nullptr), ctype("LC_CTYPE", "fr_FR.UTF-8");
    EXPECT_EQ(ResolveLanguage(0), 79);
}

// The catalogs as built, copied into a folder the loader finds through LC_PATH (the installed
// program relies on its other default folders instead).
class SetupLanguageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_lcPath = new ScopedEnv("LC_PATH", s_dir->path().c_str());
    }
    static void TearDownTestSuite() {
        wxTranslations::Set(nullptr);
        delete s_lcPath;
        s_lcPath = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        const wxString target = s_dir->path() + "/fr/LC_MESSAGES";
        wxFileName::Mkdir(target, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        for (const char* domain : {"wx_fr", "Quietlight_fr", "nwx_fr", "nlibwx_fr"}) {
            const wxString name = wxString(domain) + ".mo";
            ASSERT_TRUE(wxCopyFile(wxString(QUIETLIGHT_BUILT_CATALOGS) + "/" + name,
                                   target + "/" + name));
        }
    }
    static wxString Catalog(const char* domain) {
        return s_dir->path() + "/fr/LC_MESSAGES/" + domain + ".mo";
    }
    static TempDir* s_dir;
    static ScopedEnv* s_lcPath;
};

TempDir* SetupLanguageTest::s_dir = nullptr;
ScopedEnv* SetupLanguageTest::s_lcPath = nullptr;

TEST_F(SetupLanguageTest, FrenchLoadsEveryCatalogUnderAnyLocaleAndEnglishNone) {
    ScopedLcAll locale("C");
    struct Step {
        int code, recorded;
        const char* dimNow;    // the program's catalog
        const char* builtWith; // the reusable classes' catalog
        const char* aboutBox;  // the toolkit's catalog
    } steps[] = {
        {79, 79, "Assombrir maintenant", "\nR\xC3\xA9" "alis\xC3\xA9 avec wxWidgets", "\xC3\x80 propos de %s"},
        {57, 57, "Dim Now", "\nBuilt with wxWidgets", "About %s"},
        {82, 79, "Assombrir maintenant", "\nR\xC3\xA9" "alis\xC3\xA9 avec wxWidgets", "\xC3\x80 propos de %s"},
        {3, 57, "Dim Now", "\nBuilt with wxWidgets", "About %s"},
        {79, 79, "Assombrir maintenant", "\nR\xC3\xA9" "alis\xC3\xA9 avec wxWidgets", "\xC3\x80 propos de %s"},
        // The same language again rebuilds the translations and still holds.
        {79, 79, "Assombrir maintenant", "\nR\xC3\xA9" "alis\xC3\xA9 avec wxWidgets", "\xC3\x80 propos de %s"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SetupLanguage(s.code), s.recorded) << s.code;
        EXPECT_EQ(wxGetTranslation("Dim Now"), wxString::FromUTF8(s.dimNow)) << s.code;
        EXPECT_EQ(wxGetTranslation("\nBuilt with wxWidgets"), wxString::FromUTF8(s.builtWith)) << s.code;
        EXPECT_EQ(wxGetTranslation("About %s"), wxString::FromUTF8(s.aboutBox)) << s.code;
    }
}

// A damaged catalog is skipped as a missing one is (the toolkit would crash on this one).
TEST_F(SetupLanguageTest, AMissingOrDamagedCatalogLeavesItsTextsInEnglishOnly) {
    ScopedLcAll locale("C");
    for (const bool damaged : {false, true}) {
        SetUp();
        if (damaged) ASSERT_EQ(truncate(Catalog("Quietlight_fr").c_str(), 1000), 0);
        else ASSERT_TRUE(wxRemoveFile(Catalog("Quietlight_fr")));
        EXPECT_EQ(SetupLanguage(79), 79);
        EXPECT_EQ(wxGetTranslation("Dim Now"), "Dim Now") << damaged;
        EXPECT_EQ(wxGetTranslation("\nBuilt with wxWidgets"),
                  wxString::FromUTF8("\nR\xC3\xA9" "alis\xC3\xA9 avec wxWidgets"));
        EXPECT_EQ(wxGetTranslation("About %s"), wxString::FromUTF8("\xC3\x80 propos de %s"));
    }
}
