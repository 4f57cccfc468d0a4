/*
 * Opens the INI files through a tolerant decoder and writes them back in a regular form.
 * OpenConfigStore hands wxFileConfig the LineWiseUtf8 converter, so damage in one line does not
 * affect how the others are decoded. WriteConfigStore copies the entries with CopyGroup into an
 * empty store and saves that one, and CloseConfigStore does the same before it deletes the store.
 */
#include "app/config_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace {

// Reads the files as UTF-8 line by line, taking a line that is not UTF-8 as Latin-1. The
// toolkit's own automatic choice decides for the whole file at once: one stray byte would turn
// every accented value of the file into mojibake, which the rewrite at exit would then keep.
class LineWiseUtf8 : public wxMBConv {
public:
    // Keeps the wxMBConv contract: a null `dst` asks only for the length, a buffer too small gives
    // wxCONV_FAILED, and the terminator is counted only when the source came without a length.
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                   size_t srcLen = wxNO_LEN) const override {
        const bool terminated = srcLen == wxNO_LEN;
        if (terminated) srcLen = std::strlen(src);
        size_t begin = 0;
        // A byte-order mark is no part of the text.
        if (srcLen >= 3 && std::memcmp(src, "\xEF\xBB\xBF", 3) == 0) begin = 3;
        std::wstring text;
        while (begin < srcLen) {
            const void* newline = std::memchr(src + begin, '\n', srcLen - begin);
            const size_t end =
                newline ? static_cast<size_t>(static_cast<const char*>(newline) - src) + 1 : srcLen;
            // The newline stays with its line. Splitting at that byte cannot cut a character,
            // since UTF-8 never uses it inside a longer sequence.
            text += DecodeLine(src + begin, end - begin);
            begin = end;
        }
        if (terminated) text += L'\0';
        if (!dst) return text.size();
        if (dstLen < text.size()) return wxCONV_FAILED;
        std::copy(text.begin(), text.end(), dst);
        return text.size();
    }

    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                     size_t srcLen = wxNO_LEN) const override {
        return wxConvUTF8.FromWChar(dst, dstLen, src, srcLen);
    }

    wxMBConv* Clone() const override { return new LineWiseUtf8; }

private:
    static std::wstring DecodeLine(const char* line, size_t length) {
        // Converting into a null buffer only tests the line. Latin-1 has a character for each byte
        // value, so the fallback cannot fail: "caf\xE9" is not UTF-8 and becomes four characters.
        const bool utf8 = wxConvUTF8.ToWChar(nullptr, 0, line, length) != wxCONV_FAILED;
        const wxMBConv& conv = utf8 ? static_cast<const wxMBConv&>(wxConvUTF8) : wxConvISO8859_1;
        std::wstring decoded(conv.ToWChar(nullptr, 0, line, length), L'\0');
        conv.ToWChar(&decoded[0], decoded.size(), line, length);
        return decoded;
    }
};

void CopyGroup(wxConfigBase& from, wxConfigBase& to, const wxString& path) {
    from.SetPath(path);
    wxString name;
    long cookie = 0;
    for (bool more = from.GetFirstEntry(name, cookie); more; more = from.GetNextEntry(name, cookie)) {
        wxString value;
        from.Read(name, &value);
        to.Write(path + "/" + name, value);
    }
    wxArrayString groups;
    cookie = 0;
    for (bool more = from.GetFirstGroup(name, cookie); more; more = from.GetNextGroup(name, cookie))
        groups.push_back(name);
    // The group names were gathered first because the recursion moves the current path of `from`,
    // on which the enumeration depends.
    for (const wxString& group : groups) CopyGroup(from, to, path == "/" ? "/" + group : path + "/" + group);
    from.SetPath(path);
}

} // namespace

wxFileConfig* OpenConfigStore(const wxString& appName, const wxString& vendorName,
                              const wxString& localFile, const wxString& globalFile) {
    wxLogNull quiet;
    auto* store = new wxFileConfig(appName, vendorName, localFile, globalFile,
                                   wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, LineWiseUtf8());
    // Expansion happens when a value is read, so switching it off after the constructor is early
    // enough.
    store->SetExpandEnvVars(false);
    return store;
}

bool WriteConfigStore(wxConfigBase& store, const wxString& path) {
    wxMemoryInputStream nothing("", 0);
    wxFileConfig fresh(nothing, wxConvUTF8);
    fresh.SetExpandEnvVars(false);
    // CopyGroup moves the store's current path, so the caller's is put back afterwards.
    const wxString oldPath = store.GetPath();
    CopyGroup(store, fresh, "/");
    store.SetPath(oldPath);

    wxTempFileOutputStream out(path);
    if (!out.IsOk()) return false;
    if (!fresh.Save(out, wxConvUTF8)) {
        out.Discard();
        return false;
    }
    // Only here does the temporary file replace the old one; the failed exits above leave the old
    // file as it was.
    return out.Commit();
}

void CloseConfigStore(wxFileConfig* store, const wxString& localFile) {
    if (!store) return;
    WriteConfigStore(*store, localFile);
    // Otherwise the destructor would flush unsaved changes through the toolkit's own save, over
    // the file just written.
    store->DisableAutoSave();
    delete store;
}
