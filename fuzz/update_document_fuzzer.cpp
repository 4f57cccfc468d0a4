// The update document as the network hands it: the bytes received are read from the file the
// transfer wrote, by the same code as after a real check, in both languages of the notes.
#include <cstdint>
#include <wx/string.h>

#include "fuzz/fuzz_support.h"
#include "update/update_document_reader.h"
#include "update/version_compare.h"

namespace {

constexpr const char* kRunningVersion = "1.0.0 Beta";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    static InputFileOnDisk file("update.xml");
    const wxString path = wxString::FromUTF8(file.Write(data, size).c_str());
    for (const char* language : {"en", "fr"}) {
        UpdateDocument document;
        const UpdateResult read = ReadUpdateDocument(path, language, kRunningVersion, document);
        FUZZ_ASSERT(read == UpdateResult::NewerVersions || read == UpdateResult::NothingNewer ||
                    read == UpdateResult::Unreadable);
        FUZZ_ASSERT((read == UpdateResult::NewerVersions) == document.NewerFound());
        // A signature only comes with a version to install.
        FUZZ_ASSERT(document.NewerFound() || document.signature.empty());
        // Only versions newer than the running one are ever offered.
        for (const Release& release : document.releases)
            FUZZ_ASSERT(CompareVersions(release.version, kRunningVersion) > 0);
    }
    return 0;
}
