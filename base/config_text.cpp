#include "base/config_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct WideEncoding {
    const char* mark;
    size_t markSize;
    size_t unit;   // bytes per code unit
    const wxMBConv& conv;
};

// The encoding that a byte-order mark at the start of `src` names, or null (UTF-8 and
// unmarked text). The UTF-32 little-endian mark begins with the UTF-16 one: test it first.
const WideEncoding* WideEncodingOf(const char* src, size_t srcLen) {
    static const wxMBConvUTF32BE utf32be;
    static const wxMBConvUTF32LE utf32le;
    static const wxMBConvUTF16BE utf16be;
    static const wxMBConvUTF16LE utf16le;
    static const WideEncoding encodings[] = {
        {"\x00\x00\xFE\xFF", 4, 4, utf32be},
        {"\xFF\xFE\x00\x00", 4, 4, utf32le},
        {"\xFE\xFF", 2, 2, utf16be},
        {"\xFF\xFE", 2, 2, utf16le},
    };
    for (const WideEncoding& encoding : encodings)
        if (srcLen >= encoding.markSize && std::memcmp(src, encoding.mark, encoding.markSize) == 0)
            return &encoding;
    return nullptr;
}

// The length of text in code units of `unit` bytes ended by a zero unit.
size_t TerminatedLength(const char* src, size_t unit) {
    static const char zeros[4] = {};
    size_t length = 0;
    while (std::memcmp(src + length, zeros, unit) != 0) length += unit;
    return length;
}

std::wstring DecodeLine(const char* line, size_t length) {
    const bool utf8 = wxConvUTF8.ToWChar(nullptr, 0, line, length) != wxCONV_FAILED;
    const wxMBConv& conv = utf8 ? static_cast<const wxMBConv&>(wxConvUTF8) : wxConvISO8859_1;
    std::wstring decoded(conv.ToWChar(nullptr, 0, line, length), L'\0');
    if (!decoded.empty()) conv.ToWChar(&decoded[0], decoded.size(), line, length);
    return decoded;
}

// Each line in its own encoding: UTF-8 when it is valid UTF-8, else Latin-1 (which every byte
// sequence is).
std::wstring DecodeLines(const char* src, size_t srcLen) {
    size_t begin = 0;
    // A byte-order mark is no part of the text.
    if (srcLen >= 3 && std::memcmp(src, "\xEF\xBB\xBF", 3) == 0) begin = 3;
    std::wstring text;
    while (begin < srcLen) {
        const void* newline = std::memchr(src + begin, '\n', srcLen - begin);
        const size_t end =
            newline ? static_cast<size_t>(static_cast<const char*>(newline) - src) + 1 : srcLen;
        text += DecodeLine(src + begin, end - begin);
        begin = end;
    }
    return text;
}

bool DecodeWide(const WideEncoding& encoding, const char* src, size_t srcLen, std::wstring& text) {
    const char* body = src + encoding.markSize;
    const size_t bodyLen = srcLen - encoding.markSize;
    text.clear();
    if (bodyLen == 0) return true;
    const size_t length = encoding.conv.ToWChar(nullptr, 0, body, bodyLen);
    if (length == wxCONV_FAILED) return false;
    text.assign(length, L'\0');
    if (length != 0) encoding.conv.ToWChar(&text[0], length, body, bodyLen);
    // The toolkit's UTF-32 reader lets through code units that are no character (past U+10FFFF,
    // or half of a UTF-16 pair): such a file is not in the encoding its mark names, and written
    // back as UTF-8 it would lose lines.
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

} // namespace

size_t ConfigTextConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const {
    const bool terminated = srcLen == wxNO_LEN;
    const WideEncoding* wide = WideEncodingOf(src, terminated ? std::strlen(src) + 1 : srcLen);
    if (terminated) srcLen = wide ? wide->markSize + TerminatedLength(src + wide->markSize, wide->unit)
                                  : std::strlen(src);

    std::wstring text;
    if (!wide) {
        text = DecodeLines(src, srcLen);
    } else if (!DecodeWide(*wide, src, srcLen, text)) {
        return wxCONV_FAILED;
    }
    if (terminated) text += L'\0';
    if (!dst) return text.size();
    if (dstLen < text.size()) return wxCONV_FAILED;
    std::copy(text.begin(), text.end(), dst);
    return text.size();
}

size_t ConfigTextConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const {
    return wxConvUTF8.FromWChar(dst, dstLen, src, srcLen);
}
