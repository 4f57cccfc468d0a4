// Section headers and quoted strings over the byte streams.
#include <cctype>
#include <cstring>
#include <string>

#include "net/file_stream.h"

namespace {

// The null check matters because building a std::string from a null pointer is undefined; a null
// result becomes an empty string.
std::string ToUtf8(const wchar_t* text) {
    const wxCharBuffer bytes = wxString(text).mb_str(wxMBConvUTF8());
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

} // namespace

// Searches from the start, so sections may come in any order and the first match wins. Success
// leaves the stream where ReadLine stopped; a missing section rewinds it.
bool FindSection(InputFile& in, const wchar_t* name) {
    if (!name) return false;
    const std::string wanted = ToUtf8(name);
    if (!in.Seek(0)) return false;

    char line[1000];
    for (;;) {
        memset(line, 0, sizeof line);
        if (!in.ReadLine(line, sizeof line - 1)) break;
        const char* open = strchr(line, '[');
        if (!open) continue;
        const char* start = open + 1;
        const char* close = strchr(start, ']');
        // Without a closing bracket the rest of the line is the name. Text around the brackets is
        // ignored: "x[abc]y" gives length 3.
        const size_t length = close ? size_t(close - start) : strlen(start);
        if (wanted.size() == length && memcmp(wanted.data(), start, length) == 0) return true;
    }
    in.ResetError();
    in.Seek(0);
    return false;
}

bool ReadQuoted(InputFile& in, wchar_t* buffer, size_t count, char quote) {
    const int32_t start = in.Tell();
    if (!buffer || count == 0 || !in.IsOk()) return false;

    // Through unsigned char, a quote above 127 can still equal the non-negative values accepted
    // from GetC.
    const int wanted = static_cast<unsigned char>(quote);
    int byte;
    do {
        byte = in.GetC();
    } while (byte >= 0 && std::isspace(byte));

    if (byte == wanted) {
        // At most 999 bytes between the quotes: a longer string is refused rather than cut or
        // written past the buffer.
        char text[1000];
        size_t length = 0;
        // The byte is read before the length is tested, so a closing quote right after 999 stored
        // bytes still counts.
        while ((byte = in.GetC()) >= 0 && byte != wanted && length < sizeof text - 1)
            text[length++] = static_cast<char>(byte);
        if (byte == wanted) {
            text[length] = 0;
            // A failed conversion still consumes the string and returns true, with an empty
            // buffer.
            if (in.Utf8().ToWChar(buffer, count, text) == wxCONV_FAILED) buffer[0] = 0;
            return true;
        }
    }
    in.ResetError();
    in.Seek(start);
    return false;
}

bool WriteSection(OutputFile& out, const wchar_t* name) {
    if (!name || !out.IsOk()) return false;
    const std::string line = "\n[" + ToUtf8(name) + "]\n";
    out.Write(line.data(), line.size());
    return out.IsOk();
}

bool WriteQuoted(OutputFile& out, const wchar_t* text, char quote) {
    if (quote == 0 || !text || !out.IsOk()) return false;
    const std::string bytes = ToUtf8(text);
    // Nothing is escaped, so a quote inside the text would end the string early in ReadQuoted.
    if (bytes.find(quote) != std::string::npos) return false;
    const std::string quoted = std::string(" ") + quote + bytes + quote + " ";
    out.Write(quoted.data(), quoted.size());
    return out.IsOk();
}
