/*
 * Reads and writes files as raw bytes or as text through the toolkit's stdio-backed streams. An
 * open object owns one heap-allocated stream, which Close deletes. The operations ask IsOk first,
 * so after an error or the end of the data they do nothing until ResetError. Reading builds up
 * from GetC and PeekByte to lines and words, and from words to wide text and numbers; writing ends
 * in Write for text and numbers and in PutC for single characters.
 */
#include "net/file_stream.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale>
#include <sstream>
#include <unistd.h>
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/wfstream.h>

namespace {

// A 64 KiB stdio buffer: a download arrives in blocks of 16 KiB or less, and four times fewer
// write calls make it markedly faster.
constexpr size_t kOutputBufferSize = 64 * 1024;

// std::isspace is undefined for negative values other than EOF, hence the range check and the
// cast.
bool IsSpace(int byte) { return byte >= 0 && std::isspace(static_cast<unsigned char>(byte)); }

FILE* FileOf(wxStreamBase* stream) {
    if (auto* in = dynamic_cast<wxFFileInputStream*>(stream)) return in->GetFile()->fp();
    if (auto* out = dynamic_cast<wxFFileOutputStream*>(stream)) return out->GetFile()->fp();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- FileStream

FileStream::FileStream() : m_cp1252(wxFONTENCODING_CP1252), m_utf8(wxFONTENCODING_UTF8) {}
FileStream::~FileStream() = default;
FILE* FileStream::GetFile() const { return nullptr; }

// ---------------------------------------------------------------- InputFile

InputFile::InputFile() = default;
InputFile::~InputFile() { Close(); }

void InputFile::Close() {
    delete m_stream;
    m_stream = nullptr;
}

bool InputFile::IsOk() const { return m_stream && m_stream->IsOk(); }

void InputFile::ResetError() {
    if (m_stream) m_stream->Reset();
}

// A peeked byte is held back by the toolkit's stream, not by stdio: after ReadToken has peeked at
// the space ending a word, this handle already stands behind that space.
FILE* InputFile::GetFile() const { return m_stream ? FileOf(m_stream) : nullptr; }

bool InputFile::Open(const wxString& path) {
    m_stream = new wxFFileInputStream(path, "rb");
    return IsOk();
}

// Reading into the end of the data leaves the stream not OK, so both Seek and Tell fail from then
// on until ResetError is called.
bool InputFile::Seek(int32_t offset) {
    if (!IsOk() || !m_stream->IsSeekable()) return false;
    return m_stream->SeekI(offset, wxFromStart) != wxInvalidOffset;
}

int32_t InputFile::Tell() const {
    if (!IsOk()) return -1;
    return static_cast<int32_t>(m_stream->TellI());
}

int InputFile::GetC() {
    if (!IsOk()) return -1;
    const int byte = m_stream->GetC();
    // The mask keeps bytes in 0 to 255, so that a byte 0xFF is not taken for the end, which is -1.
    return byte == wxEOF ? -1 : byte & 0xFF;
}

size_t InputFile::Read(void* buffer, size_t size) {
    if (!IsOk() || !buffer || size == 0) return 0;
    m_stream->Read(buffer, size);
    return m_stream->LastRead();
}

bool InputFile::PeekByte(int& byte) {
    if (!IsOk()) return false;
    const char c = m_stream->Peek();
    // Peek returns 0 at the end as well as for a real zero byte; only the state afterwards tells
    // them apart.
    if (!m_stream->IsOk()) return false;
    byte = static_cast<unsigned char>(c);
    return true;
}

bool InputFile::ReadLine(char* buffer, size_t capacity) {
    if (!IsOk() || !buffer || capacity == 0) return false;
    int next;
    // Tells an empty line from the end of the data: a lone LF gives true with nothing stored, no
    // byte at all gives false.
    if (!PeekByte(next)) return false;
    size_t stored = 0;
    int byte;
    while ((byte = GetC()) >= 0) {
        if (byte == '\n' || byte == '\r') {
            // Only the opposite character belongs to the same line end: CR LF is taken as one,
            // while in LF LF the second stays and makes an empty line.
            const int other = byte == '\n' ? '\r' : '\n';
            if (PeekByte(next) && next == other) GetC();
            break;
        }
        if (stored < capacity) buffer[stored++] = static_cast<char>(byte);
    }
    return true;
}

bool InputFile::ReadWideLine(wchar_t* buffer, size_t count, wxMBConv& conv, bool token) {
    if (!IsOk() || !buffer || count == 0) return false;
    // ReadLine and ReadToken write no terminator, so the four zeroed bytes beyond the read limit
    // provide it. Four bytes per character cover the longest UTF-8 sequence: for a count of 10, 44
    // bytes are allocated and at most 40 read.
    char* bytes = static_cast<char*>(calloc(count + 1, 4));
    if (!bytes) return false;
    bool ok = token ? ReadToken(bytes, count * 4) > 0 : ReadLine(bytes, count * 4);
    // Text that does not fit fails here, such as 11 ASCII letters for a count of 10; its bytes
    // have been taken from the stream all the same.
    if (ok) ok = conv.ToWChar(buffer, count + 1, bytes) != wxCONV_FAILED;
    free(bytes);
    return ok;
}

bool InputFile::ReadLineUtf8(wchar_t* buffer, size_t count) {
    return ReadWideLine(buffer, count, m_utf8, false);
}

bool InputFile::ReadLineCp1252(wchar_t* buffer, size_t count) {
    return ReadWideLine(buffer, count, m_cp1252, false);
}

size_t InputFile::ReadToken(char* buffer, size_t capacity) {
    if (!IsOk() || !buffer || capacity == 0) return 0;
    SkipSpaces();
    size_t stored = 0;
    int next;
    // The space that ends the word is only peeked at and stays in the stream, for SkipSpace or a
    // following ReadLine to meet.
    while (PeekByte(next) && !IsSpace(next)) {
        const int byte = GetC();
        if (stored == capacity) break;
        buffer[stored++] = static_cast<char>(byte);
    }
    return stored;
}

bool InputFile::ReadTokenUtf8(wchar_t* buffer, size_t count) {
    return ReadWideLine(buffer, count, m_utf8, true);
}

// Takes the delimiter too. It is masked because a plain char above 127 may arrive negative,
// whereas GetC returns 0 to 255.
void InputFile::Ignore(size_t count, int delimiter) {
    if (!IsOk()) return;
    for (size_t read = 0; read < count; ++read) {
        const int byte = GetC();
        if (byte < 0 || byte == (delimiter & 0xFF)) return;
    }
}

void InputFile::SkipSpaces() {
    int next;
    while (PeekByte(next) && IsSpace(next)) GetC();
}

void InputFile::SkipSpace() {
    int next;
    if (PeekByte(next) && IsSpace(next)) GetC();
}

InputFile& InputFile::operator>>(char& value) {
    const int byte = GetC();
    if (byte >= 0) value = static_cast<char>(byte);
    return *this;
}

// With a readable stream the value becomes 0 when no number is found; with a failed one it is left
// untouched. The whole word is consumed even if only its start is a number: "12abc" gives 12.
// Integers are parsed in a wider type and cut down, so 70000 read as uint16_t gives 4464.
template <typename T, typename Parsed>
InputFile& InputFile::ReadNumber(T& value, const char* format) {
    if (!IsOk()) return *this;
    value = 0;
    char word[100] = {};
    if (ReadToken(word, sizeof word - 1) == 0) return *this;
    Parsed parsed;
    if (format) {
        if (sscanf(word, format, &parsed) == 1) value = static_cast<T>(parsed);
    } else {
        std::istringstream text(word);
        // Keeps the decimal point a "." whatever the user's locale; sscanf would follow the C
        // locale.
        text.imbue(std::locale::classic());
        if (text >> parsed) value = static_cast<T>(parsed);
    }
    return *this;
}

InputFile& InputFile::operator>>(int32_t& value) { return ReadNumber<int32_t, int>(value, "%d"); }
InputFile& InputFile::operator>>(int16_t& value) { return ReadNumber<int16_t, int>(value, "%d"); }
InputFile& InputFile::operator>>(uint32_t& value) {
    return ReadNumber<uint32_t, unsigned>(value, "%u");
}
InputFile& InputFile::operator>>(uint16_t& value) {
    return ReadNumber<uint16_t, unsigned>(value, "%u");
}
InputFile& InputFile::operator>>(long& value) { return ReadNumber<long, long>(value, "%ld"); }
InputFile& InputFile::operator>>(unsigned long& value) {
    return ReadNumber<unsigned long, unsigned long>(value, "%lu");
}
InputFile& InputFile::operator>>(float& value) { return ReadNumber<float, float>(value, nullptr); }
InputFile& InputFile::operator>>(double& value) {
    return ReadNumber<double, double>(value, nullptr);
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() {
    // Deleting the stream closes the file and flushes what stdio still holds in m_buffer, so the
    // buffer must be freed after it.
    delete m_stream;
    m_stream = nullptr;
    m_buffer.reset();
}

bool OutputFile::IsOk() const { return m_stream && m_stream->IsOk(); }

void OutputFile::ResetError() {
    if (m_stream) m_stream->Reset();
}

FILE* OutputFile::GetFile() const { return m_stream ? FileOf(m_stream) : nullptr; }

bool OutputFile::Open(const wxString& path, bool append) {
    auto* stream = new wxFFileOutputStream(path, append ? "ab" : "wb");
    m_stream = stream;
    // setvbuf has to come before any other operation on the file, so the buffer is set as soon as
    // the open succeeds.
    if (stream->IsOk()) BufferFile(stream->GetFile()->fp());
    return IsOk();
}

bool OutputFile::OpenNew(const wxString& path) {
    const wxCharBuffer name = path.fn_str();
    if (unlink(name) != 0 && errno != ENOENT) {
        wxLogSysError(wxGetTranslation("Cannot remove the old file '%s'"), path);
        return false;
    }
    // Should something reappear at the path after the unlink, O_EXCL makes the creation fail
    // instead of opening it.
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        wxLogSysError(wxGetTranslation("Cannot create the file '%s'"), path);
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        // Until fdopen succeeds the descriptor belongs to this method; afterwards the FILE owns it
        // and closes it.
        close(fd);
        return false;
    }
    return Adopt(file);
}

void OutputFile::BufferFile(FILE* file) {
    m_buffer.reset(new char[kOutputBufferSize]);
    setvbuf(file, m_buffer.get(), _IOFBF, kOutputBufferSize);
}

bool OutputFile::Adopt(FILE* file) {
    BufferFile(file);
    m_stream = new wxFFileOutputStream(file);
    return IsOk();
}

size_t OutputFile::Write(const void* data, size_t size) {
    if (!data || !IsOk()) return 0;
    // A block that may be empty needs care from the caller: with size 0 the data is searched for a
    // terminating zero.
    if (size == 0) size = strlen(static_cast<const char*>(data));
    if (size == 0) return 0;
    m_stream->Write(data, size);
    return m_stream->LastWrite();
}

size_t OutputFile::PutC(char byte) {
    if (!IsOk()) return 0;
    m_stream->PutC(byte);
    return m_stream->LastWrite();
}

OutputFile& OutputFile::operator<<(char value) {
    PutC(value);
    return *this;
}

OutputFile& OutputFile::operator<<(const char* text) {
    if (text) Write(text, 0);
    return *this;
}

OutputFile& OutputFile::operator<<(const wchar_t* text) {
    if (text) *this << wxString(text);
    return *this;
}

OutputFile& OutputFile::operator<<(const wxString& text) {
    const wxCharBuffer bytes = text.mb_str(wxMBConvUTF8());
    // Size 0 makes Write measure the text, so it ends at the first zero character inside the
    // string.
    if (bytes.data()) Write(bytes.data(), 0);
    return *this;
}

namespace {

template <typename T>
void WriteFormatted(OutputFile& out, const char* format, T value) {
    char text[100] = {};
    snprintf(text, sizeof text - 1, format, value);
    out.Write(text, 0);
}

// Uses the stream's default precision of six significant digits, so 3.14159265 is written as
// 3.14159. The classic locale matches the one ReadNumber parses with.
template <typename T>
void WriteReal(OutputFile& out, T value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    std::string word;
    std::istringstream(text.str()) >> word;
    out.Write(word.c_str(), 0);
}

} // namespace

// No separator is added by any of these: 1 followed by 2 gives "12", which reads back as one
// number unless the caller writes a space between them.
OutputFile& OutputFile::operator<<(int32_t value) { WriteFormatted(*this, "%d", value); return *this; }
OutputFile& OutputFile::operator<<(int16_t value) { WriteFormatted(*this, "%hd", value); return *this; }
OutputFile& OutputFile::operator<<(long value) { WriteFormatted(*this, "%ld", value); return *this; }
OutputFile& OutputFile::operator<<(uint32_t value) { WriteFormatted(*this, "%u", value); return *this; }
OutputFile& OutputFile::operator<<(uint16_t value) { WriteFormatted(*this, "%hu", value); return *this; }
OutputFile& OutputFile::operator<<(unsigned long value) {
    WriteFormatted(*this, "%lu", value);
    return *this;
}
OutputFile& OutputFile::operator<<(float value) { WriteReal(*this, value); return *this; }
OutputFile& OutputFile::operator<<(double value) { WriteReal(*this, value); return *this; }
