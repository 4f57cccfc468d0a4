/*
 * Walks a zip archive member by member, unpacking each into memory, and stops at the first limit
 * passed with the reason as text. The file's size is tested before the archive is opened. Member,
 * byte and entry totals run across the whole walk, while the text buffer is emptied for each
 * member.
 */
#include "ui/help_book_check.h"

#include <cctype>
#include <memory>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

// Contents and index entries are <object> elements, in whatever file the book names for them.
std::size_t CountEntries(const std::string& text) {
    static const std::string tag = "<object";
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find('<', at)) != std::string::npos; ++at) {
        // Fewer than seven characters are left, so neither this '<' nor a later one can start the
        // tag.
        if (text.size() - at < tag.size()) break;
        bool match = true;
        // Case is folded, so "<OBJECT" counts as well; the '<' itself is already matched.
        for (std::size_t i = 1; i < tag.size() && match; ++i)
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + i]))) == tag[i];
        count += match;
    }
    return count;
}

} // namespace

std::string HelpBookProblem(const wxString& path, const HelpBookLimits& limits) {
    const wxULongLong size = wxFileName::GetSize(path);
    if (size == wxInvalidSize) return "it cannot be read";
    if (size.GetValue() > limits.archiveBytes) return "the book file is too large";
    wxFFileInputStream file(path);
    if (!file.IsOk()) return "it cannot be read";
    wxZipInputStream zip(file);
    std::size_t members = 0, entries = 0;
    std::uint64_t unpacked = 0;
    std::string text;
    char block[16384];
    for (std::unique_ptr<wxZipEntry> member(zip.GetNextEntry()); member; member.reset(zip.GetNextEntry())) {
        if (++members > limits.members) return "it holds too many files";
        // The bytes as they unpack are counted: the sizes in the archive's headers may lie.
        text.clear();
        while (zip.CanRead()) {
            zip.Read(block, sizeof block);
            const std::size_t got = zip.LastRead();
            if (got == 0) break;
            unpacked += got;
            // Tested before the append, so the buffer never grows past memberBytes, whatever the
            // member unpacks to.
            if (text.size() + got > limits.memberBytes) return "a file in it is too large";
            if (unpacked > limits.unpackedBytes) return "it unpacks to too much";
            text.append(block, got);
        }
        if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR)
            return "it is damaged";
        entries += CountEntries(text);
        if (entries > limits.entries) return "its contents or index have too many entries";
    }
    // The walk ends on a null entry both at the archive's end and on a failure; only the last
    // error tells them apart.
    if (zip.GetLastError() != wxSTREAM_EOF) return "it is damaged";
    if (members == 0) return "it is not a help book";
    return {};
}
