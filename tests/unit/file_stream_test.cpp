// The byte streams: raw writes and reads, opening modes, the text layer.
#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "net/file_stream.h"
#include "temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every line ReadLine yields with the given capacity, until it returns false.
std::vector<std::string> Lines(const std::string& path, size_t capacity) {
    InputFile in;
    // A non-fatal check, because ASSERT_TRUE returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(in.Open(path));
    std::vector<std::string> lines;
    // One element beyond the capacity passed to ReadLine leaves room for a terminator after a full
    // line: capacity 3 must hold "abc" plus a zero.
    std::vector<char> buffer(capacity + 1);
    for (int guard = 0; guard < 100; ++guard) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!in.ReadLine(buffer.data(), capacity)) break;
        lines.emplace_back(buffer.data());
    }
    return lines;
}

} // namespace

// The second argument of Open keeps the old bytes (true) or empties the file (false). Each stream
// has its own block so that its destructor has flushed the data before ReadAll looks.
TEST(FileStream, OpenTruncatesOrAppends) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteAll(path, "old content");
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, true));
        EXPECT_EQ(out.Write("+more", 0), 5u);
    }
    EXPECT_EQ(ReadAll(path), "old content+more");
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        EXPECT_EQ(out.Write("new", 0), 3u);
    }
    EXPECT_EQ(ReadAll(path), "new");
}

// A size of 0 takes the length from the terminator, so "abc" counts 3 and "" counts 0; a size of 5
// is taken literally, zero bytes included. A null pointer writes nothing even with size 4, which
// leaves 3 + 5 = 8 bytes.
TEST(FileStream, WriteCountsBytesAndTextRuleAppliesOnlyToSizeZero) {
    TempDir dir;
    const std::string path = dir / "file";
    OutputFile out;
    ASSERT_TRUE(out.Open(path, false));
    EXPECT_EQ(out.Write("abc", 0), 3u);
    EXPECT_EQ(out.Write("", 0), 0u);
    const char zeros[5] = {};
    EXPECT_EQ(out.Write(zeros, 5), 5u);
    EXPECT_EQ(out.Write(nullptr, 4), 0u);
    out.Close();
    EXPECT_EQ(ReadAll(path), std::string("abc\0\0\0\0\0", 8));
}

TEST(FileStream, OutputGathersBlocksIntoLargeWrites) {
    // A download arrives in blocks of up to 16 KiB; they reach the file 64 KiB at a time.
    TempDir dir;
    for (bool fresh : {false, true}) {
        const std::string path = dir / (fresh ? "new" : "opened");
        OutputFile out;
        ASSERT_TRUE(fresh ? out.OpenNew(path) : out.Open(path, false));
        // Four blocks of 16,383 bytes make 65,532, four short of 64 KiB, so the file must still be
        // empty before Close and hold the whole amount after it.
        const std::string block(16 * 1024 - 1, 'b');
        for (int i = 0; i < 4; ++i) ASSERT_EQ(out.Write(block.data(), block.size()), block.size());
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0) << (fresh ? "OpenNew" : "Open");
        out.Close();
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, off_t(4 * block.size()));
    }
}

TEST(FileStream, ClosedStreamsDoNothing) {
    OutputFile out;
    EXPECT_FALSE(out.IsOk());
    EXPECT_EQ(out.Write("abc", 3), 0u);
    EXPECT_EQ(out.GetFile(), nullptr);
    out.Close();
    out.Close();

    InputFile in;
    EXPECT_EQ(in.GetFile(), nullptr);
    EXPECT_EQ(in.GetC(), -1);
    EXPECT_EQ(in.Tell(), -1);
    EXPECT_FALSE(in.Open("/nonexistent/quietlight/file"));
    EXPECT_EQ(in.GetFile(), nullptr);
}

TEST(FileStream, ReaderSeesEveryByteAfterClose) {
    TempDir dir;
    const std::string path = dir / "file";
    std::string bytes;
    // Since 7 and 256 share no factor, each run of 256 bytes holds all byte values, zero and both
    // line-end characters included, so a text conversion on the way would show.
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        for (size_t at = 0; at < bytes.size(); at += 1000)
            ASSERT_EQ(out.Write(bytes.data() + at, 1000), 1000u);
        out.Close();
    }
    InputFile in;
    ASSERT_TRUE(in.Open(path));
    ASSERT_NE(in.GetFile(), nullptr);
    std::string back(bytes.size(), '\0');
    EXPECT_EQ(in.Read(&back[0], back.size()), bytes.size());
    EXPECT_EQ(back, bytes);
}

TEST(FileStream, OpenNewCreatesAPrivateFileAndNeverFollowsALink) {
    TempDir dir;
    const std::string path = dir / "download";
    const std::string victim = dir / "victim";
    WriteAll(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

    OutputFile out;
    ASSERT_TRUE(out.OpenNew(path));
    out.Write("fresh", 0);
    out.Close();

    EXPECT_EQ(ReadAll(victim), "keep me");
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and report the victim's regular
    // file instead.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAll(path), "fresh");
}

TEST(FileStream, ReadLineEndsAndCapacity) {
    TempDir dir;
    const std::string path = dir / "lines";
    // A CR LF or LF CR pair ends one line, while LF LF leaves an empty line between; the last line
    // needs no ending.
    WriteAll(path, "a\r\nb\n\rc\n\nd");
    EXPECT_EQ(Lines(path, 10), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    // With room for three characters the line is cut to "abc" and its rest "def" is dropped, so
    // the next call starts at "xy".
    WriteAll(path, "abcdef\nxy");
    EXPECT_EQ(Lines(path, 3), (std::vector<std::string>{"abc", "xy"}));
    WriteAll(path, "");
    EXPECT_TRUE(Lines(path, 3).empty());
}

TEST(FileStream, WideLinesAndTokens) {
    TempDir dir;
    const std::string path = dir / "text";
    // The literals are split because a hex escape takes in as many hex digits as follow, and the a
    // of "ais" is one. Line one is UTF-8, line two has the single byte 0xE7, and the third begins
    // with spaces that the token reader skips.
    WriteAll(path, "Fran\xc3\xa7" "ais\nFran\xe7" "ais\n  d\xc3\xa9j\xc3\xa0 vu");
    InputFile in;
    ASSERT_TRUE(in.Open(path));
    wchar_t line[20] = {};
    ASSERT_TRUE(in.ReadLineUtf8(line, 19));
    EXPECT_EQ(std::wstring(line), L"Fran\u00e7ais");
    ASSERT_TRUE(in.ReadLineCp1252(line, 19));
    EXPECT_EQ(std::wstring(line), L"Fran\u00e7ais");
    ASSERT_TRUE(in.ReadTokenUtf8(line, 19));
    EXPECT_EQ(std::wstring(line), L"d\u00e9j\u00e0");
}

TEST(FileStream, NumbersReadAndWrittenAsWords) {
    TempDir dir;
    const std::string path = dir / "numbers";
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        out << int32_t(-42) << ' ' << uint16_t(65535) << ' ' << 2.5 << ' ' << 1e-7f << ' '
            << L"\u00e9t\u00e9";
    }
    EXPECT_EQ(ReadAll(path), "-42 65535 2.5 1e-07 \xc3\xa9t\xc3\xa9");

    // A word past the number's type, and one that is no number, read as 0.
    WriteAll(path, "  42 x 70000 2.5 7");
    InputFile in;
    ASSERT_TRUE(in.Open(path));
    // Starting at -1 shows that the word x stores a 0 in j instead of leaving it alone, and that
    // it is consumed, so the next read gets 70000.
    int32_t i = -1, j = -1;
    int16_t s = -1;
    double d = 0;
    char c = '?';
    in >> i >> j >> s >> d;
    EXPECT_EQ(i, 42);
    EXPECT_EQ(j, 0);
    // 70000 is 65536 + 4464, so the expected value is the low 16 bits, 4464.
    EXPECT_EQ(s, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(d, 2.5);
    in >> c;
    EXPECT_EQ(c, ' ');
    in >> c >> c;   // '7', then the end: unchanged
    EXPECT_EQ(c, '7');
}

// A user locale with a decimal comma, as the C++ streams of a French desktop see it.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(FileStream, DecimalPointWhateverTheLocale) {
    // C++ streams created from here on take this locale by default, and it owns the facet. It has
    // no name, so the C library's own locale is left alone.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    TempDir dir;
    const std::string path = dir / "real";
    WriteAll(path, "2.5");
    double d = 0;
    {
        InputFile in;
        ASSERT_TRUE(in.Open(path));
        in >> d;
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        out << 0.25;
    }
    std::locale::global(saved);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(ReadAll(path), "0.25");
}

TEST(FileStream, QuotedStrings) {
    TempDir dir;
    const std::string path = dir / "quoted";
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        // Text containing the quote character and a quote of 0 are refused without output; the
        // accepted call puts a space on both sides, which gives exactly the six bytes checked
        // below.
        EXPECT_FALSE(WriteQuoted(out, L"say \"hi\"", '"'));
        EXPECT_TRUE(WriteQuoted(out, L"hi", '"'));
        EXPECT_FALSE(WriteQuoted(out, L"hi", 0));
    }
    EXPECT_EQ(ReadAll(path), " \"hi\" ");

    // Too long for 999 bytes, then unterminated: both refused, the stream where it was.
    WriteAll(path, "\"" + std::string(1000, 'x') + "\" \"ok\" \"open");
    InputFile in;
    ASSERT_TRUE(in.Open(path));
    wchar_t text[8] = {};
    EXPECT_FALSE(ReadQuoted(in, text, 8, '"'));
    EXPECT_EQ(in.Tell(), 0);
    // A refused read leaves the stream at 0, so the long string is skipped by hand: the first call
    // passes the opening quote, the second the 1000 letters and the closing one.
    in.Ignore(1002, '"');
    in.Ignore(1002, '"');
    EXPECT_TRUE(ReadQuoted(in, text, 8, '"'));
    EXPECT_EQ(std::wstring(text), L"ok");
    const int32_t before = in.Tell();
    EXPECT_FALSE(ReadQuoted(in, text, 8, '"'));
    EXPECT_EQ(in.Tell(), before);
}

TEST(FileStream, Sections) {
    TempDir dir;
    const std::string path = dir / "sections";
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(path, false));
        EXPECT_TRUE(WriteSection(out, L"Pr\u00e9f\u00e9rences"));
        out << "value 1\n";
        EXPECT_FALSE(WriteSection(out, nullptr));
    }
    InputFile in;
    ASSERT_TRUE(in.Open(path));
    EXPECT_TRUE(FindSection(in, L"Pr\u00e9f\u00e9rences"));
    char word[10] = {};
    EXPECT_EQ(in.ReadToken(word, 9), 5u);
    EXPECT_STREQ(word, "value");

    // A match leaves the stream just past the heading, as the token above shows; a failed search
    // puts it back at the start, still usable.
    EXPECT_FALSE(FindSection(in, L"Missing"));
    EXPECT_TRUE(in.IsOk());
    EXPECT_EQ(in.Tell(), 0);
}
