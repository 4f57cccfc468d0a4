#pragma once
// The text encoding of the settings files.

#include <wx/strconv.h>

// Reads a settings file's bytes the way people's files come: a file that starts with a UTF-16
// or UTF-32 byte-order mark (either byte order) is read in that encoding, as the toolkit's
// automatic conversion does; any other file is read as UTF-8 line by line, a line that is not
// UTF-8 being taken as Latin-1. The toolkit's automatic choice decides for the whole file at
// once: one stray byte would turn every accented value of the file into mojibake, which the
// next save would then keep. Writes UTF-8.
// Fails (wxCONV_FAILED) only for a file whose byte-order mark it does not match.
class ConfigTextConv : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                   size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                     size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new ConfigTextConv; }
};
