/*
 * Builds gettext catalogs in memory, damages copies of them and expects CatalogProblem to return
 * an empty text for a sound catalog and a reason for any other. The first two tests hand it bytes
 * directly, one varying the file structure and the other the plural rule. The last writes catalogs
 * to a folder and loads them through CheckedCatalogLoader and wxTranslations. The damaging edits
 * use fixed byte positions, so they depend on the layout MakeCatalog produces and on the entries
 * ValidCatalog passes to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include <wx/filename.h>
#include <wx/translation.h>

#include "tests/unit/scoped_env.h"
#include "tests/unit/temp_dir.h"
#include "ui/catalog_check.h"
#include "ui/checked_catalog_loader.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A message catalog as msgfmt lays it out: header, the two string tables, then the strings.
Bytes MakeCatalog(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian = false) {
    Bytes out;
    const auto word = [&](std::uint32_t v) {
        // The value 28 is written as 1C 00 00 00, or as 00 00 00 1C when bigEndian is set.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    // The header is seven words, 28 bytes, and each table has 8 bytes per entry: a length and an
    // offset. Three entries put the translation table at 52 and the first string at 76.
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    std::uint32_t next = translations + 8 * count;
    std::string strings;
    std::vector<std::uint32_t> table;
    // Column 0 is the originals and column 1 the translations, so the single vector holds both
    // tables one after the other, in file order.
    for (int column = 0; column < 2; ++column)
        for (const auto& entry : entries) {
            const std::string& s = column == 0 ? entry.first : entry.second;
            // The length leaves out the closing NUL, although the NUL is written below and moves
            // the next offset on by one.
            table.push_back(static_cast<std::uint32_t>(s.size()));
            table.push_back(next + static_cast<std::uint32_t>(strings.size()));
            strings += s;
            strings += '\0';
        }
    // In order: magic, revision, entry count, the offsets of the two tables, then the size and
    // offset of a hash table, both 0 because there is none. The magic goes through the same byte
    // order as the rest, which is how a reader can tell the order.
    for (std::uint32_t v : {0x950412deu, 0u, count, originals, translations, 0u, 0u}) word(v);
    for (std::uint32_t v : table) word(v);
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

// A catalog's header is the translation of the empty string, so it is always paired with "" in the
// entries.
const std::string kHeader = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n > 1);\n";

// Three entries, so the original table starts at 28, the translation table at 52 and the strings
// at 76. The edits in the tests count on these positions: changing the number of entries moves
// them. The header parameter lets a test swap in another plural rule.
Bytes ValidCatalog(const std::string& header = kHeader) {
    return MakeCatalog({{"", header}, {"Dim Now", "Assombrir maintenant"}, {"Quit", "Quitter"}});
}

// Writes little-endian, so it suits only catalogs made without bigEndian. The header fields lie at
// 0 magic, 4 revision, 8 count, 12 and 16 table offsets, 20 hash size and 24 hash offset. The
// caller must keep at + 3 inside the vector.
void PutWord(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Starts from a fresh valid catalog each time, so a case contains just its own damage.
Bytes Edited(const std::function<void(Bytes&)>& edit) {
    Bytes b = ValidCatalog();
    edit(b);
    return b;
}

// A file that cannot be opened gives no bytes. The check refuses empty data, so a catalog missing
// from the build fails its case instead of passing unnoticed.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Nested(2) gives " nplurals=2; plural=((n != 1));". The caller puts "Plural-Forms:" in front and
// the line break after it.
std::string Nested(int depth) {
    return " nplurals=2; plural=" + std::string(depth, '(') + "n != 1" + std::string(depth, ')') + ";";
}

} // namespace

TEST(CatalogProblem, RefusesDamagedCatalogsAndPassesRealOnes) {
    const std::string built = QUIETLIGHT_BUILT_CATALOGS;
    Bytes oversized = ValidCatalog();
    // One byte over the limit. The added bytes are zeros after the last string, so the tables
    // still point to the right places and only the size is wrong.
    oversized.resize(kMaxCatalogBytes + 1);
    // In the rows that edit strings, 28 + 8 is the length of the second original and 28 + 12 its
    // offset: 0x20 plus 0xFFFFFFF0 is 0x100000010, which 32 bits cut to 0x10. The position 28 + 3
    // * 8 + 8 = 60 is the length of the second translation, past the three 8-byte entries of the
    // first table.
    struct Case {
        const char* what;
        Bytes data;
        bool good;
    } cases[] = {
        {"valid", ValidCatalog(), true},
        {"valid, big-endian", MakeCatalog({{"", kHeader}, {"Quit", "Quitter"}}, true), true},
        // Without a header the toolkit has no plural rule, and a plural look-up crashes it.
        {"no entries", MakeCatalog({}), false},
        {"no header", MakeCatalog({{"Quit", "Quitter"}}), false},
        {"the program's catalog as built", ReadFile(built + "/Quietlight_fr.mo"), true},
        {"the toolkit's catalog as built", ReadFile(built + "/wx_fr.mo"), true},
        {"a real three-form plural", ValidCatalog("Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : "
                                                  "n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"),
         true},
        {"empty", {}, false},
        {"cut in half", Edited([](Bytes& b) { b.resize(b.size() / 2); }), false},
        {"cut before the last NUL", Edited([](Bytes& b) { b.pop_back(); }), false},
        {"magic followed by garbage", Edited([](Bytes& b) { for (std::size_t i = 4; i < b.size(); ++i) b[i] = 0xA5; }), false},
        {"wrong magic", Edited([](Bytes& b) { b[0] ^= 1; }), false},
        {"unknown revision", Edited([](Bytes& b) { PutWord(b, 4, 2u << 16); }), false},
        {"more entries than the tables hold", Edited([](Bytes& b) { PutWord(b, 8, 1000); }), false},
        {"table offset past the end", Edited([](Bytes& b) { PutWord(b, 16, 0xFFFFFFF8u); }), false},
        {"table offset not aligned", Edited([](Bytes& b) { PutWord(b, 12, 29); }), false},
        {"hash table past the end", Edited([](Bytes& b) { PutWord(b, 20, 16); PutWord(b, 24, 0xFFFFFFF0u); }), false},
        // Offset plus length wraps past 2^32 to a small number inside the file.
        {"string offset wrapping", Edited([](Bytes& b) { PutWord(b, 28 + 8, 0x20); PutWord(b, 28 + 12, 0xFFFFFFF0u); }), false},
        {"string length past the end", Edited([](Bytes& b) { PutWord(b, 28 + 3 * 8 + 8, 1u << 20); }), false},
        {"string without its NUL", Edited([](Bytes& b) { b.back() = 'x'; }), false},
        {"plural expression 200,000 deep", ValidCatalog("Plural-Forms:" + Nested(200000) + "\n"), false},
        {"plural expression short but deep", ValidCatalog("Plural-Forms:" + Nested(40) + "\n"), false},
        {"plural conditions chained deep", ValidCatalog("Plural-Forms: nplurals=2; plural=" + [] {
             std::string s;
             // Nests without any parentheses, since each condition sits in the else branch of the
             // one before. Two rounds would give n==1?0:n==1?0:1;
             for (int i = 0; i < 40; ++i) s += "n==1?0:";
             return s + "1;\n";
         }()), false},
        {"larger than any catalog", oversized, false},
    };
    for (const Case& c : cases) {
        const std::string problem = CatalogProblem(c.data.data(), c.data.size());
        // The reason is printed when a case fails, which shows whether a sound catalog was refused
        // and why.
        EXPECT_EQ(problem.empty(), c.good) << c.what << ": " << problem;
    }
}

// The toolkit's parser gives up on a rule outside its grammar and leaks the nodes it built, so
// the check lets through only rules the toolkit parses whole: the real ones of gettext's table.
TEST(CatalogProblem, PassesRealPluralRulesAndRefusesBrokenOnes) {
    struct Case {
        // The text between "Plural-Forms:" and the line break, so leading and trailing blanks are
        // part of what is tested.
        const char* rule;
        bool good;
    } cases[] = {
        {" nplurals=2; plural=(n != 1);", true},                                           // English
        {" nplurals=2; plural=(n > 1);", true},                                            // French
        {" nplurals=2; plural=n>1;", true},
        {" nplurals=1; plural=0;", true},                                                  // Japanese
        {" nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
         "(n%100<10 || n%100>=20) ? 1 : 2);", true},                                       // Russian
        {" nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         true},                                                                            // Polish
        {" nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : "
         "n%100>=11 ? 4 : 5);", true},                                                     // Arabic
        {"\tnplurals=4;plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);  ", true},
        // What the fuzzer found: a rule with text after its end.
        {" nplurals=3; plural=(n%10==0) ? 1 : 29;11 ? 0 1 n%10>=2;", false},
        {"", false},
        {" nplurals=2; plural=(n != 1)", false},                                           // no ';'
        {" nplurals=2; plural=(n != 1;", false},
        {" nplurals=2; plural=n != 1);", false},
        {" nplurals=2; plural=;", false},
        {" nplurals=2;", false},
        {" plural=(n != 1); nplurals=2;", false},
        {" nplurals=two; plural=(n != 1);", false},
        {" nplurals=2; plural=(x != 1);", false},
        {" nplurals=2; plural=(n1 != 1);", false},
        {" nplurals=2; plural=!n;", false},                                                // no unary operators
        {" nplurals=2; plural=-1;", false},
        {" nplurals=2; plural=n == 1 == 0;", false},                                       // no chained comparisons
        {" nplurals=2; plural=n % 10 % 3;", false},
        {" nplurals=2; plural=n + 1;", false},
        {" nplurals=2; plural=n ? 1;", false},
        {" nplurals=2; plural=n & 1;", false},
        {" nplurals=2; plural=n > 4294967296;", false},                                    // past the toolkit's int
        {" nplurals=2; plural=n && n && n && n && n && n && n && n && n && n && n && n && n && n && n && n && "
         "n && n && n && n && n && n && n && n && n && n && n && n && n && n && n && n && n && n;", false},
    };
    for (const Case& c : cases) {
        // An empty rule still leaves a Plural-Forms line with nothing on it, which is refused.
        // Leaving the whole line out, as noRule does below, is accepted.
        const std::string header = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms:" + std::string(c.rule) + "\n";
        const Bytes data = ValidCatalog(header);
        const std::string problem = CatalogProblem(data.data(), data.size());
        EXPECT_EQ(problem.empty(), c.good) << c.rule << ": " << problem;
    }
    // A catalog without a Plural-Forms line gets the toolkit's default rule.
    const Bytes noRule = ValidCatalog("Content-Type: text/plain; charset=UTF-8\n");
    EXPECT_EQ(CatalogProblem(noRule.data(), noRule.size()), "");
    const Bytes broken = ValidCatalog("Plural-Forms: nplurals=2; plural=n = 1;\n");
    // Compares the full wording, so a change to this message has to be made here as well. The
    // loader test below looks for the beginning of it too.
    EXPECT_EQ(CatalogProblem(broken.data(), broken.size()), "its plural expression is not a well-formed plural rule");
}

// The installed translations skip a damaged catalog with one line on stderr and still load
// the sound ones beside it, from the folder the toolkit's loader would use.
TEST(CheckedCatalogLoader, SkipsADamagedCatalogAndLoadsTheOthers) {
    TempDir dir;
    // The language folder and LC_MESSAGES go below the folder that LC_PATH names further down.
    const std::string folder = dir / "fr/LC_MESSAGES";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const auto write = [&](const std::string& name, const Bytes& data) {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    };
    write("good.mo", ValidCatalog());
    write("deep.mo", MakeCatalog({{"", "Plural-Forms:" + Nested(200000) + "\n"}, {"Quit", "Quitter"}}));
    Bytes wrapped = MakeCatalog({{"", kHeader}, {"Help", "Aide"}});
    // Gives "Help", the second original, a length of 0x20 and an offset near 2^32. Added in 32
    // bits they come to 0x10, which would look like a place inside the file.
    PutWord(wrapped, 28 + 8, 0x20);
    PutWord(wrapped, 28 + 12, 0xFFFFFFF0u);
    write("wrapped.mo", wrapped);
    // Has to be set before the first look-up, and the named object keeps it in force until the
    // test ends.
    ScopedEnv lcPath("LC_PATH", dir.path().c_str());
    EXPECT_EQ(FindCatalogFile("good", "fr"), wxString(folder + "/good.mo"));

    // A local object rather than the program-wide translations, so the catalogs loaded here do not
    // reach other tests.
    wxTranslations translations;
    // The translations object takes ownership of the loader and deletes it.
    translations.SetLoader(new CheckedCatalogLoader);
    translations.SetLanguage(wxLANGUAGE_FRENCH);
    testing::internal::CaptureStderr();
    // The second argument is the language of the original strings. It differs from the French set
    // above, so a catalog file really has to be loaded for the call to succeed.
    EXPECT_FALSE(translations.AddCatalog("deep", wxLANGUAGE_ENGLISH_US));
    EXPECT_FALSE(translations.AddCatalog("wrapped", wxLANGUAGE_ENGLISH_US));
    EXPECT_TRUE(translations.AddCatalog("good", wxLANGUAGE_ENGLISH_US));
    const std::string said = testing::internal::GetCapturedStderr();
    // Two line breaks for two refused catalogs: the sound one must print nothing.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("deep.mo is skipped: its plural expression"), std::string::npos) << said;
    EXPECT_NE(said.find("wrapped.mo is skipped: a string lies outside"), std::string::npos) << said;
    const wxString* quit = translations.GetTranslatedString("Quit", "good");
    // The look-up returns null for an unknown string, so the test has to stop here before the
    // pointer is used.
    ASSERT_TRUE(quit);
    EXPECT_EQ(*quit, "Quitter");
    // Nothing of the refused catalog may be kept, not even an entry whose translation was intact.
    EXPECT_FALSE(translations.GetTranslatedString("Help", "wrapped"));
}
