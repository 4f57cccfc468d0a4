#pragma once
// File-backed byte streams over the toolkit's FILE-based file streams: raw bytes for downloads,
// the FILE handle for parsers, and a small text layer (lines, words, numbers, quoted strings,
// bracketed section headers) with UTF-8 and code page 1252 conversions.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <wx/stream.h>
#include <wx/strconv.h>
#include <wx/string.h>

class FileStream {
public:
    FileStream();
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void Close() = 0;
    virtual bool IsOk() const = 0;
    virtual void ResetError() = 0;
    // The open file's handle, for code that reads or writes through stdio; null when closed.
    virtual FILE* GetFile() const;

protected:
    wxCSConv m_cp1252;
    wxCSConv m_utf8;
};

class InputFile : public FileStream {
public:
    InputFile();
    ~InputFile() override;

    void Close() override;
    bool IsOk() const override;
    void ResetError() override;
    FILE* GetFile() const override;

    bool Open(const wxString& path);
    bool Seek(int32_t offset);
    int32_t Tell() const;
    int GetC();
    size_t Read(void* buffer, size_t size);

    // One line without its end (LF, CR, CR LF or LF CR); at most `capacity` bytes are stored,
    // the rest of the line is skipped. No terminating zero is written. False once the data ended.
    bool ReadLine(char* buffer, size_t capacity);
    // `buffer` holds count + 1 wide characters.
    bool ReadLineUtf8(wchar_t* buffer, size_t count);
    bool ReadLineCp1252(wchar_t* buffer, size_t count);
    // The next whitespace-delimited word, at most `capacity` bytes (no terminating zero);
    // returns its length.
    size_t ReadToken(char* buffer, size_t capacity);
    bool ReadTokenUtf8(wchar_t* buffer, size_t count);
    void Ignore(size_t count, int delimiter);
    void SkipSpaces();
    void SkipSpace();

    InputFile& operator>>(char& value);
    InputFile& operator>>(int32_t& value);
    InputFile& operator>>(int16_t& value);
    InputFile& operator>>(uint32_t& value);
    InputFile& operator>>(uint16_t& value);
    InputFile& operator>>(long& value);
    InputFile& operator>>(unsigned long& value);
    InputFile& operator>>(float& value);
    InputFile& operator>>(double& value);

    // The UTF-8 converter, for the text functions that read quoted strings.
    wxMBConv& Utf8() { return m_utf8; }

private:
    // Whether a byte can be read, and which (without taking it).
    bool PeekByte(int& byte);
    bool ReadWideLine(wchar_t* buffer, size_t count, wxMBConv& conv, bool token);
    template <typename T, typename Parsed>
    InputFile& ReadNumber(T& value, const char* format);

    wxInputStream* m_stream = nullptr;
};

class OutputFile : public FileStream {
public:
    OutputFile();
    ~OutputFile() override;

    void Close() override;
    bool IsOk() const override;
    void ResetError() override;
    FILE* GetFile() const override;

    // Opens `path` for writing: appended to, or created or truncated.
    bool Open(const wxString& path, bool append);
    // Creates `path` anew for the user alone (mode 0600), never through a link: whatever was at
    // the path is removed first, and creation fails rather than follow a link planted there.
    bool OpenNew(const wxString& path);
    // Writes `size` bytes, or the zero-terminated text at `data` when `size` is 0; returns the
    // number of bytes written.
    size_t Write(const void* data, size_t size);
    size_t PutC(char byte);

    OutputFile& operator<<(char value);
    OutputFile& operator<<(const char* text);
    OutputFile& operator<<(const wchar_t* text);
    OutputFile& operator<<(const wxString& text);
    OutputFile& operator<<(int32_t value);
    OutputFile& operator<<(int16_t value);
    OutputFile& operator<<(long value);
    OutputFile& operator<<(uint32_t value);
    OutputFile& operator<<(uint16_t value);
    OutputFile& operator<<(unsigned long value);
    OutputFile& operator<<(float value);
    OutputFile& operator<<(double value);

private:
    bool Adopt(FILE* file);
    void BufferFile(FILE* file);

    wxOutputStream* m_stream = nullptr;
    // The open file's stdio buffer: stdio takes the size only with a buffer of the caller's.
    std::unique_ptr<char[]> m_buffer;
};

// Positions `in` just after the first line holding `name` in square brackets.
bool FindSection(InputFile& in, const wchar_t* name);
// Reads a string enclosed in `quote` into `buffer` (room for `count` wide characters). A string
// longer than 999 bytes is refused like a missing one: the stream goes back where it was.
bool ReadQuoted(InputFile& in, wchar_t* buffer, size_t count, char quote);
bool WriteSection(OutputFile& out, const wchar_t* name);
// Refuses (writes nothing) a text that holds the quote byte: it could not be read back.
bool WriteQuoted(OutputFile& out, const wchar_t* text, char quote);
