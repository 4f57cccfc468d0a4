#pragma once
// One synchronous HTTP(S) download per call, with libcurl's easy interface: the body goes
// block by block into an open OutputFile, progress to an optional sink that can cancel. The
// outcome comes back named; libcurl's own codes stay inside.

#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

class OutputFile;

// A progress sink. Show gets the byte counts so far; false cancels the transfer.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    virtual bool Show(uint32_t total, uint32_t now) = 0;
};

// Writes each progress report to the standard output (for trying transfers by hand).
class ConsoleDownloadProgress : public DownloadProgress {
public:
    bool Show(uint32_t total, uint32_t now) override;
};

// What one transfer trusts and how far it may go. The defaults suit a small document.
struct DownloadOptions {
    // A file of certificate authorities to trust instead of the system's store; empty: the
    // system's store.
    std::string caBundle;
    // The whole transfer, connection included, in seconds; 0: no limit.
    long timeoutSeconds = 30;
    // Name resolution, connection and TLS handshake, in seconds.
    long connectTimeoutSeconds = 30;
    // The transfer fails when no byte arrived for this many seconds; 0: not watched.
    long stallSeconds = 0;
    // A body longer than this fails the transfer (TooLarge) as soon as it is announced or
    // reached; 0: no limit.
    int64_t maxBytes = 0;
    // Asked at every progress report (at least about once a second, even when nothing
    // arrives); true ends the transfer as Cancelled.
    std::function<bool()> stop;
};

// How a download ended.
enum class DownloadResult {
    Complete,             // the whole body was written, whatever the HTTP status
    Cancelled,            // the progress sink or the stop predicate ended it
    TimedOut,             // a time limit of the options was reached
    TooLarge,             // the body is over the options' size limit
    Unreachable,          // the name did not resolve or nothing answered
    Untrusted,            // the server's certificate is not trusted for that name
    ProtocolRefused,      // a protocol not allowed, such as a redirection from HTTPS to HTTP
    TooManyRedirections,  // more than HttpDownloader::kMaxRedirections
    NotStarted,           // libcurl could not be set up: nothing was transferred
    Failed,               // any other failure of the transfer
};

// The result's name, for a log line or a benchmark's figures.
const char* DownloadResultName(DownloadResult result);

class HttpDownloader {
public:
    // Redirections followed before the transfer fails with TooManyRedirections.
    static constexpr long kMaxRedirections = 10;

    HttpDownloader() = default;
    virtual ~HttpDownloader() = default;
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Downloads `url` into `out` (open, owned by the caller).
    DownloadResult Download(const wxString& url, OutputFile* out, DownloadProgress* progress,
                 const DownloadOptions& options = DownloadOptions());

    static size_t WriteCallback(char* block, size_t size, size_t count, void* user);
    static int ProgressCallback(void* user, int64_t dlTotal, int64_t dlNow, int64_t ulTotal,
                                int64_t ulNow);

protected:
    virtual size_t OnWrite(const char* block, size_t n);
    virtual int OnProgress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);

    bool m_downloading = false;  // true while a download runs
    void* m_curl = nullptr;      // the easy handle during a transfer
    OutputFile* m_out = nullptr;
    DownloadProgress* m_progress = nullptr;

private:
    const DownloadOptions* m_options = nullptr;
    int64_t m_received = 0;
    bool m_tooLarge = false;
};

// libcurl's process-wide set-up, done once on the first transfer; a failure is final.
bool EnsureCurlGlobalInit();
void CurlGlobalCleanupAtExit();

// Byte counts for a sink: totals past 32 bits are scaled down together so that the ratio holds.
void ProgressCounts(int64_t total, int64_t now, uint32_t& total32, uint32_t& now32);
