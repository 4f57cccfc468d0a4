#pragma once
// One synchronous HTTP(S) download per call, with libcurl's easy interface: the body goes
// block by block into an open NStreamOut, progress to an optional sink that can cancel.

#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

class NStreamOut;

// A progress sink. Show gets the byte counts so far; false cancels the transfer.
class NCurlProgress {
public:
    virtual ~NCurlProgress() = default;
    virtual bool Show(uint32_t total, uint32_t now) = 0;
};

// Writes each progress report to the standard output (for trying transfers by hand).
class NCurlProgressConsole : public NCurlProgress {
public:
    bool Show(uint32_t total, uint32_t now) override;
};

// What one transfer trusts and how far it may go. The defaults suit a small document.
struct NCurlOptions {
    // A file of certificate authorities to trust instead of the system's store; empty: the
    // system's store.
    std::string caBundle;
    // The whole transfer, connection included, in seconds; 0: no limit.
    long timeoutSeconds = 30;
    // Name resolution, connection and TLS handshake, in seconds.
    long connectTimeoutSeconds = 30;
    // The transfer fails when no byte arrived for this many seconds; 0: not watched.
    long stallSeconds = 0;
    // A body longer than this fails the transfer (CURLE_FILESIZE_EXCEEDED) as soon as it is
    // announced or reached; 0: no limit.
    int64_t maxBytes = 0;
    // Asked at every progress report (at least about once a second, even when nothing
    // arrives); true ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    std::function<bool()> stop;
};

class NCurl {
public:
    // Redirections followed before the transfer fails with CURLE_TOO_MANY_REDIRECTS.
    static constexpr long kMaxRedirections = 10;

    NCurl() = default;
    virtual ~NCurl() = default;
    NCurl(const NCurl&) = delete;
    NCurl& operator=(const NCurl&) = delete;

    // Downloads `url` into `out` (open, owned by the caller); returns libcurl's result code:
    // 0 when the whole body was written (whatever the HTTP status), 2 when libcurl could not be
    // initialised, 28 when a time limit of `options` was reached, 42 when the sink or the stop
    // predicate ended it, 63 for a body over the size limit.
    int Download(const wxString& url, NStreamOut* out, NCurlProgress* progress,
                 const NCurlOptions& options = NCurlOptions());

    static size_t WriteCallback(char* block, size_t size, size_t count, void* user);
    static int ProgressCallback(void* user, int64_t dlTotal, int64_t dlNow, int64_t ulTotal,
                                int64_t ulNow);

protected:
    virtual size_t OnWrite(const char* block, size_t n);
    virtual int OnProgress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

    int32_t m_kind = 0;          // 1 while a download runs
    void* m_curl = nullptr;      // the easy handle during a transfer
    NStreamOut* m_out = nullptr;
    NCurlProgress* m_progress = nullptr;

private:
    const NCurlOptions* m_options = nullptr;
    int64_t m_received = 0;
    bool m_tooLarge = false;
};

// libcurl's process-wide set-up, done once on the first transfer; a failure is final.
bool EnsureCurlGlobalInit();
void CurlGlobalCleanupAtExit();

// Byte counts for a sink: totals past 32 bits are scaled down together so that the ratio holds.
void ProgressCounts(int64_t total, int64_t now, uint32_t& total32, uint32_t& now32);
