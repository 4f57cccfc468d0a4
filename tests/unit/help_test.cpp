#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "tests/unit/temp_dir.h"
#include "ui/help.h"
#include "ui/help_book_file.h"
#include "ui/help_book_check.h"
#include "ui/help_controller.h"
#include "ui/help_index_order.h"

// Of the language numbers tried, 79 gives the _fr book and the others fall to _en. The folder is
// kept, spaces included, and the book takes the executable's base name: /opt/Sample.exe becomes
// /opt/SampleHelp_en.htb.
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

// The match is case-sensitive and starts at the first character; an https link is not among the
// accepted prefixes and counts as inside, like a relative page.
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
namespace {

void AddArchiveHandlerOnce() {
    static bool handlerAdded = false;
    // The toolkit takes ownership of the handler and keeps it for the rest of the process, so the
    // flag stops a second test from adding another.
    if (!handlerAdded) wxFileSystem::AddHandler(new wxArchiveFSHandler);
    handlerAdded = true;
}

// The text of one file of a help book, as its bytes.
std::string BookMember(const wxString& book, const wxString& member) {
    wxFFileInputStream file(book);
    wxZipInputStream zip(file);
    // Each entry returned is the caller's to free, and fetching it also positions the stream on
    // that entry's data. A member that is not found gives an empty string.
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        if (entry->GetName() != member) continue;
        std::string text;
        char block[4096];
        while (zip.Read(block, sizeof block).LastRead() > 0) text.append(block, zip.LastRead());
        return text;
    }
    return {};
}

// The names a contents or index file gives its entries, in order, decoded as UTF-8.
std::vector<wxString> NamesWritten(const std::string& text) {
    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote. Group 1 is the value as written, with no HTML entities
    // decoded.
    static const std::regex name(R"re(<param name="Name" value="([^"]*)">)re", std::regex::icase);
    std::vector<wxString> names;
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
        names.push_back(wxString::FromUTF8((*it)[1].str()));
    return names;
}

} // namespace

// The viewer reads every name of the contents and of the index as written, accented letters and
// typographic apostrophes included (a name it cannot decode comes out blank).
TEST(HelpBook, ContentsAndIndexNamesReadAsWritten) {
    AddArchiveHandlerOnce();
    for (const char* lang : {"en", "fr"}) {
        const wxString book = wxFileName(QUIETLIGHT_BUILT_BOOKS, wxString::Format("quietlightHelp_%s.htb", lang)).GetFullPath();
        wxHtmlHelpData data;
        ASSERT_TRUE(data.AddBook(book)) << lang;

        std::vector<wxString> contents;
        const wxHtmlHelpDataItems& contentsRead = data.GetContentsArray();
        // The level 0 entry is added by the toolkit for the book itself and has no counterpart in
        // contents.hhc.
        for (std::size_t i = 0; i < contentsRead.size(); ++i)
            if (contentsRead[i].level > 0) contents.push_back(contentsRead[i].name);
        const std::vector<wxString> contentsWritten = NamesWritten(BookMember(book, "contents.hhc"));
        // Two empty lists would compare equal, so a misread archive has to fail here first.
        EXPECT_FALSE(contentsWritten.empty()) << lang;
        EXPECT_EQ(contents, contentsWritten) << lang;

        std::vector<wxString> index;
        const wxHtmlHelpDataItems& indexRead = data.GetIndexArray();
        for (std::size_t i = 0; i < indexRead.size(); ++i) index.push_back(indexRead[i].name);
        std::vector<wxString> indexWritten = NamesWritten(BookMember(book, "index.hhk"));
        // The toolkit orders the index itself, so both lists are sorted before comparing; repeated
        // names still have to match in number.
        std::sort(index.begin(), index.end());
        std::sort(indexWritten.begin(), indexWritten.end());
        EXPECT_FALSE(indexWritten.empty()) << lang;
        EXPECT_EQ(index, indexWritten) << lang;
    }
}

TEST(HelpIndexOrder, AccentsAndCaseSitBesideTheirLetters) {
    struct Case {
        const char* first;
        const char* second;
    } before[] = {
        {"\xC3\x80 propos de Quietlight", "Assombrir maintenant"},    // À among the A's
        {"D\xC3\xA9lai", "D\xC3\xA9marrer automatiquement"},       // by the letters first
        {"Delai", "D\xC3\xA9lai"},                                  // then the accents
        {"d\xC3\xA9lai", "D\xC3\xA9lai"},                         // then the case
        {"\xC3\x89" "cran", "Fondu"},                              // É before F, not after Z
        {"opacit\xC3\xA9", "Pause"},                                // case aside
        {"Signature", "Suspendre l\xE2\x80\x99" "assombrissement"},
        {"Fade", "Fade length"},                                     // a prefix first
        {"Zoom", "\xC5\x92uvre"},                                   // Œ is no O: after Z
    };
    for (const Case& c : before) {
        const wxString a = wxString::FromUTF8(c.first), b = wxString::FromUTF8(c.second);
        EXPECT_LT(CompareIndexNames(a, b), 0) << c.first << " / " << c.second;
        EXPECT_GT(CompareIndexNames(b, a), 0) << c.second << " / " << c.first;
    }
    EXPECT_EQ(CompareIndexNames(wxString::FromUTF8("M\xC3\xAAme"), wxString::FromUTF8("M\xC3\xAAme")), 0);
}

// The viewer's index of the French book, as sorted for its window: "À propos" first, as a
// French reader looks for it; the English one keeps the toolkit's order.
TEST(HelpIndexOrder, TheBuiltBooksInTheirLanguagesOrder) {
    AddArchiveHandlerOnce();
    for (const char* lang : {"en", "fr"}) {
        wxHtmlHelpData data;
        ASSERT_TRUE(data.AddBook(wxFileName(QUIETLIGHT_BUILT_BOOKS, wxString::Format("quietlightHelp_%s.htb", lang)).GetFullPath()));
        SortHelpIndex(data);
        const wxHtmlHelpDataItems& index = data.GetIndexArray();
        ASSERT_GE(index.size(), 10u) << lang;
        for (std::size_t i = 1; i < index.size(); ++i)
            EXPECT_LT(CompareIndexNames(index[i - 1].name, index[i].name), 0)
                << lang << ": " << index[i - 1].name << " before " << index[i].name;
        if (std::string(lang) == "fr") {
            EXPECT_EQ(index[0].name, wxString::FromUTF8("\xC3\x80 propos de Quietlight"));
        }
    }
}

TEST(CreateHelpController, LoadsTheBuiltBooksAndSurvivesAMissingOne) {
    AddArchiveHandlerOnce();
    const wxString dir = QUIETLIGHT_BUILT_BOOKS;
    EXPECT_TRUE(CreateHelpController(wxFileName(dir, "quietlightHelp_en.htb")));
    EXPECT_TRUE(CreateHelpController(wxFileName(dir, "quietlightHelp_fr.htb")));
    EXPECT_FALSE(CreateHelpController(wxFileName(dir, "nosuchHelp_en.htb")));
}

namespace {

// A help book of the given files (name, text), written to `path`.
void WriteBook(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    wxFFileOutputStream out(path);
    wxZipOutputStream zip(out);
    for (const auto& [name, text] : files) {
        zip.PutNextEntry(name);
        zip.Write(text.data(), text.size());
    }
    // Close writes the archive's central directory, without which the file cannot be read as a
    // zip. An empty file list still gives an archive, one with no entries.
    zip.Close();
}

// Each entry takes 42 bytes and the list tags 11. So Entries(5001) is 210,053 bytes, within the
// default size bound and refused for its count, while Entries(200000) is about 8.4 million and
// refused for its size.
std::string Entries(int n) {
    std::string text = "<ul>\n";
    for (int i = 0; i < n; ++i)
        text += "<li><OBJECT type=\"text/sitemap\"></object>\n";
    return text + "</ul>\n";
}

const std::pair<std::string, std::string> kProject = {
    "book.hhp", "[OPTIONS]\nTitle=Book\nDefault topic=index.html\nContents file=book.hhc\n"};
const std::pair<std::string, std::string> kPage = {"index.html", "<html><body>Hello</body></html>"};

} // namespace

TEST(HelpBookProblem, BooksWithinTheBoundsPassOthersAreRefused) {
    TempDir dir;
    const std::string built = QUIETLIGHT_BUILT_BOOKS;
    // Small bounds, so that small fixtures reach them.
    const HelpBookLimits small = {4096, 1000, 2500, 4, 10};
    const std::string tooLarge = "a file in it is too large", tooMany = "its contents or index have too many entries";
    // The small bounds are, in order: 4096 bytes for the archive, 1000 for one unpacked file, 2500
    // for all together, 4 files and 10 entries. So 6 + 4 entries in 4 files pass and 6 + 5 do not;
    // a page of 1001 bytes fails alone, while three of 900 pass singly but make 2700. An .hhk file
    // counts although the project names none.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string problem;
    } cases[] = {
        {"at every bound", {kProject, kPage, {"book.hhc", Entries(6)}, {"index.hhk", Entries(4)}}, ""},
        {"too many contents entries", {kProject, kPage, {"book.hhc", Entries(11)}}, tooMany},
        {"contents and index together too many", {kProject, {"book.hhc", Entries(6)}, {"b.hhk", Entries(5)}}, tooMany},
        {"a page unpacking too large", {kProject, {"index.html", std::string(1001, 'x')}}, tooLarge},
        {"all files unpacking too much",
         {kProject, {"a.html", std::string(900, 'x')}, {"b.html", std::string(900, 'x')}, {"c.html", std::string(900, 'x')}},
         "it unpacks to too much"},
        {"too many files", {kProject, kPage, {"a.html", ""}, {"b.html", ""}, {"c.html", ""}}, "it holds too many files"},
        {"no files", {}, "it is not a help book"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "book.htb";
        WriteBook(path, c.files);
        EXPECT_EQ(HelpBookProblem(path, small), c.problem) << c.what;
    }
    // The archive file itself, whatever it holds.
    WriteBook(dir / "big.htb", {kProject, {"noise.bin", [] {
        std::string noise;
        // Bytes from a number generator barely compress, so 5000 of them keep the archive above
        // 4096; a repeated letter would shrink far below it. The file also exceeds 1000 bytes
        // unpacked, so the expected message shows that the archive's size is judged first.
        for (unsigned v = 1; noise.size() < 5000; v = v * 1103515245 + 12345) noise += char(v >> 16);
        return noise;
    }()}});
    EXPECT_EQ(HelpBookProblem(dir / "big.htb", small), "the book file is too large");
    std::ofstream(dir / "garbage.htb") << std::string(3000, 'g');
    EXPECT_FALSE(HelpBookProblem(dir / "garbage.htb", small).empty());
    EXPECT_FALSE(HelpBookProblem(dir / "missing.htb", small).empty());

    // The program's own books pass the real bounds; a 200,000-entry contents and a page that
    // unpacks to 64 MiB do not, and are refused after reading a bounded part of them.
    EXPECT_EQ(HelpBookProblem(built + "/quietlightHelp_en.htb"), "");
    EXPECT_EQ(HelpBookProblem(built + "/quietlightHelp_fr.htb"), "");
    WriteBook(dir / "huge.htb", {kProject, kPage, {"book.hhc", Entries(200000)}});
    EXPECT_EQ(HelpBookProblem(dir / "huge.htb"), "a file in it is too large");
    WriteBook(dir / "manyentries.htb", {kProject, kPage, {"book.hhc", Entries(5001)}});
    EXPECT_EQ(HelpBookProblem(dir / "manyentries.htb"), "its contents or index have too many entries");
    // Spaces compress about a thousandfold, so the archive stays small and the size shows on
    // unpacking.
    WriteBook(dir / "bigpage.htb", {kProject, {"index.html", std::string(64u << 20, ' ')}});
    EXPECT_EQ(HelpBookProblem(dir / "bigpage.htb"), "a file in it is too large");
}

// A book past the bounds is not given to the toolkit, and says why in one line.
TEST(CreateHelpController, RefusesABookPastTheBoundsWithOneLine) {
    AddArchiveHandlerOnce();
    TempDir dir;
    WriteBook(dir / "bigHelp_en.htb", {kProject, {"index.html", std::string(5u << 20, ' ')}});
    // Capturing starts just before the call and the whole text is compared, so an extra line from
    // the toolkit would fail the test too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CreateHelpController(wxFileName(dir / "bigHelp_en.htb")));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "quietlight: the help book " + (dir / "bigHelp_en.htb") +
                        " is not used: a file in it is too large\n");
}
