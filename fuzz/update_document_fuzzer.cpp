// The update document as the network hands it: the bytes received are read from the file the
// transfer wrote, by the same code as after a real check; then the offer's page and web address
// are made from what was read.
#include <cstdint>
#include <wx/string.h>

#include "fuzz/fuzz_support.h"
#include "update/updater.h"
#include "update/version_compare.h"

namespace {

constexpr const char* kRunningVersion = "1.0.0 Beta";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    static InputFileOnDisk file("update.xml");
    const wxString path = wxString::FromUTF8(file.Write(data, size).c_str());
    for (int language : {57, 79}) {
        Updater updater("https://update.invalid/", "software/", "Quietlight", kRunningVersion,
                        UpdateCheckKind::OnRequest);
        updater.SetLanguage(language);
        const UpdateInfo read = updater.ReadDocument(path);
        const wxArrayString& versions = updater.Versions();
        FUZZ_ASSERT(versions.size() == updater.Notes().size());
        FUZZ_ASSERT((read == UpdateInfo::NewerVersions) == !versions.empty());
        // Only versions newer than the running one are ever offered.
        for (const wxString& version : versions)
            FUZZ_ASSERT(CompareVersions(version, kRunningVersion) > 0);
    }
    return 0;
}
