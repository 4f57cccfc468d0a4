// Measures the installer download path: HttpDownloader writing into an OutputFile under the
// progress dialog (time, resident memory, how soon Cancel is answered), and the signature check.
//
//   bench_update_download download URL OUT
//   bench_update_download verify FILE SIGNATURE PUBKEY
//
// Prints one line of key=value figures; returned_at (seconds since the epoch) lets a script
// that presses Cancel time the answer. The authority to trust is read from QL_BENCH_CA.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include "base/monotonic_clock.h"
#include "net/download_progress_dialog.h"
#include "net/file_stream.h"
#include "net/http_download.h"
#include "update/signature_verifier.h"
#include "update/update_settings.h"
#include "update/update_transfers.h"

const char* UpdateBaseUrl() { return "https://localhost/"; }
// The pointer is the environment's own storage, not a copy; an unset variable gives an empty
// string, so callers never get null.
const char* UpdateCaBundle() {
    const char* ca = getenv("QL_BENCH_CA");
    return ca ? ca : "";
}
const char* UpdatePublicKey() { return ""; }

namespace {

using Clock = std::chrono::steady_clock;

// Takes the second field of statm, the resident pages, and scales it by the page size in KiB: with
// 4096-byte pages, 2560 pages give 2560 * 4 = 10240. An unreadable file or a short parse yields 0.
long ResidentKiB() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The progress dialog, also keeping the largest resident size seen during the transfer.
class MeasuredProgress : public DownloadProgressDialog {
public:
    MeasuredProgress()
        : DownloadProgressDialog("Update", "Downloading installation program...",
                                 MonotonicTickCount) {}
    // Memory is sampled only when progress is reported, so a peak between two calls goes unseen.
    // The base class's answer goes back unchanged, so measuring does not alter what the caller is
    // told.
    bool Show(uint32_t total, uint32_t now) override {
        ++calls;
        const long rss = ResidentKiB();
        if (rss > maxRss) maxRss = rss;
        return DownloadProgressDialog::Show(total, now);
    }
    long maxRss = 0;
    long calls = 0;
};

// Returns 1 only when the output cannot be opened; a transfer that ends badly still returns 0, so
// a script must read result= to tell.
int Download(const std::string& url, const std::string& out) {
    MeasuredProgress progress;
    // Taken after the dialog object is built, so the baseline already includes it.
    const long startRss = ResidentKiB();
    OutputFile stream;
    if (!stream.Open(out, false)) return 1;

    const auto start = Clock::now();
    HttpDownloader downloader;
    DownloadOptions options = InstallerTransfer();
    const DownloadResult result = downloader.Download(url, &stream, &progress, options);
    const auto end = Clock::now();
    // The steady clock gives the duration; this wall-clock reading can be compared with a time
    // noted by another process. Both come before Close, whose cost stays out of the figures.
    const double returnedAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    stream.Close();

    const double seconds = std::chrono::duration<double>(end - start).count();
    printf("result=%s seconds=%.3f rss_start_kib=%ld rss_max_kib=%ld progress_calls=%ld",
           DownloadResultName(result), seconds, startRss, progress.maxRss, progress.calls);
    printf(" returned_at=%.6f\n", returnedAt);
    return 0;
}

int Verify(const std::string& file, const std::string& signature, const std::string& key) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Started after open, so only the signature check is timed.
    const auto start = Clock::now();
    const bool ok = VerifyFileSignature(fd, signature, key);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    printf("verified=%d seconds=%.3f\n", ok ? 1 : 0, seconds);
    return ok ? 0 : 1;
}

} // namespace

class BenchApp : public wxApp {
public:
    bool OnInit() override {
        const std::string mode = argc > 1 ? std::string(argv[1].utf8_str()) : "";
        if (mode == "download" && argc == 4) {
            m_status = Download(std::string(argv[2].utf8_str()), std::string(argv[3].utf8_str()));
        } else if (mode == "verify" && argc == 5) {
            m_status = Verify(std::string(argv[2].utf8_str()), std::string(argv[3].utf8_str()),
                              std::string(argv[4].utf8_str()));
        } else {
            fprintf(stderr, "usage: bench_update_download download URL OUT | "
                            "verify FILE SIGNATURE PUBKEY\n");
            m_status = 2;
        }
        // The work is already done and no event loop is wanted; main ignores this value and takes
        // the outcome from m_status.
        return false;
    }
    int OnRun() override { return m_status; }
    int m_status = 0;
};

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    // Must precede wxEntryStart, which would otherwise create an application object itself through
    // the function the macro above registers.
    wxApp::SetInstance(new BenchApp);
    wxEntryStart(argc, argv);
    wxTheApp->CallOnInit();
    // Read before wxEntryCleanup, which deletes the application object.
    const int status = static_cast<BenchApp*>(wxTheApp)->m_status;
    wxEntryCleanup();
    return status;
}
