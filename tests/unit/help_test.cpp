#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>

#include "ui/help.h"
#include "ui/help_controller.h"

TEST(HelpBookFile, NamedAfterTheExecutableAndTheLanguage) {
    struct Case {
        const char* executable;
        int lang;
        const char* book;
    } cases[] = {
        {"/usr/local/bin/quietlight", 79, "/usr/local/bin/quietlightHelp_fr.htb"},
        {"/usr/local/bin/quietlight", 57, "/usr/local/bin/quietlightHelp_en.htb"},
        {"/usr/local/bin/quietlight", 3, "/usr/local/bin/quietlightHelp_en.htb"},
        {"/usr/local/bin/quietlight", 80, "/usr/local/bin/quietlightHelp_en.htb"},  // resolved first
        // Renamed, the executable looks for books of its new name; an extension is dropped.
        {"/home/me/ql copy/dimmer", 79, "/home/me/ql copy/dimmerHelp_fr.htb"},
        {"/opt/Sample.exe", 57, "/opt/SampleHelp_en.htb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpBookFile(c.executable, c.lang).GetFullPath(), c.book) << c.executable << " " << c.lang;
}

TEST(HelpLinkOpensOutside, WebAndMailLinksOnlyByExactPrefix) {
    struct Case {
        const char* href;
        bool outside;
    } cases[] = {
        {"http://www.quietlight.org/", true},
        {"mailto:support@quietlight.org", true},
        {"https://www.quietlight.org/", false},
        {"HTTP://www.quietlight.org/", false},
        {"Mailto:support@quietlight.org", false},
        {"menu.html", false},
        {"settings.html#delay", false},
        {"#top", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpLinkOpensOutside(c.href), c.outside) << c.href;
}

// The books as built load into the controller; a missing one leaves it without a book, quietly.
TEST(CreateHelpController, LoadsTheBuiltBooksAndSurvivesAMissingOne) {
    static bool handlerAdded = false;
    if (!handlerAdded) wxFileSystem::AddHandler(new wxArchiveFSHandler);
    handlerAdded = true;
    const wxString dir = QUIETLIGHT_BUILT_BOOKS;
    EXPECT_TRUE(CreateHelpController(wxFileName(dir, "quietlightHelp_en.htb")));
    EXPECT_TRUE(CreateHelpController(wxFileName(dir, "quietlightHelp_fr.htb")));
    EXPECT_FALSE(CreateHelpController(wxFileName(dir, "nosuchHelp_en.htb")));
}
