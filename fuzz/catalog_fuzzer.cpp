// A message catalog's bytes as installed, through the program's own loader: the check, and for
// a catalog it lets through, the toolkit's parser and look-ups (singular and plural), which the
// check exists to protect.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/string.h>
#include <wx/translation.h>

#include "fuzz/fuzz_support.h"
#include "ui/checked_catalog_loader.h"

namespace {

// The loader says on stderr which catalog it skips: a line per run is noise here.
class QuietStderr {
public:
    QuietStderr() : m_saved(dup(2)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        dup2(m_saved, 2);
        close(m_saved);
    }

private:
    int m_saved;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    // The catalog where the toolkit's loader looks: $LC_PATH/fr/LC_MESSAGES/fuzz.mo.
    static InputFileOnDisk folder("fr");
    static const std::string file = [] {
        mkdir(folder.Path().c_str(), 0700);
        mkdir((folder.Path() + "/LC_MESSAGES").c_str(), 0700);
        setenv("LC_PATH", folder.Folder().c_str(), 1);
        return folder.Path() + "/LC_MESSAGES/fuzz.mo";
    }();
    InputFileOnDisk::WriteAt(file, std::string(reinterpret_cast<const char*>(data), size));

    wxTranslations translations;
    translations.SetLoader(new CheckedCatalogLoader);
    translations.SetLanguage("fr");
    {
        QuietStderr quiet;
        if (!translations.AddCatalog("fuzz")) return 0;
    }
    // Look-ups of texts the program asks for, singular and in the plural for a few counts.
    for (const char* text : {"", "Quit", "Dim Now", "Version ", "%d minutes"}) {
        translations.GetTranslatedString(text, "fuzz");
        for (unsigned n : {0u, 1u, 2u, 5u, 11u, 21u, 101u, 1000000u})
            translations.GetTranslatedString(text, n, "fuzz");
    }
    return 0;
}
