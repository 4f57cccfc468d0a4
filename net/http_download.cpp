/*
 * Runs a blocking libcurl transfer and reduces its outcome to a DownloadResult. Download keeps the
 * caller's pointers in members, sets the options and waits in curl_easy_perform. Meanwhile libcurl
 * calls the static callbacks, which turn their user pointer back into the object and forward to
 * the virtual OnWrite and OnProgress. Those read the same members, so one object can run downloads
 * one after another but not at the same time.
 */
#include "net/http_download.h"

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <wx/strconv.h>

#include "net/file_stream.h"

namespace {

enum class GlobalInit { NotYet, Done, FailedForGood };
GlobalInit curlGlobalState = GlobalInit::NotYet;

// Applies the options in order; the first one refused ends the sequence with its code.
class OptionSetter {
public:
    explicit OptionSetter(CURL* curl) : m_curl(curl) {}
    // curl_easy_setopt is variadic and converts nothing, so T must already be the type the option
    // expects. That is why callers write 0L or 1L and cast to curl_off_t.
    template <typename T>
    OptionSetter& Set(CURLoption option, T value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_curl, option, value);
        return *this;
    }
    CURLcode Result() const { return m_result; }

private:
    CURL* m_curl;
    CURLcode m_result = CURLE_OK;
};

DownloadResult ResultOf(CURLcode code) {
    switch (code) {
        case CURLE_OK: return DownloadResult::Complete;
        case CURLE_ABORTED_BY_CALLBACK: return DownloadResult::Cancelled;
        case CURLE_OPERATION_TIMEDOUT: return DownloadResult::TimedOut;
        case CURLE_FILESIZE_EXCEEDED: return DownloadResult::TooLarge;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT: return DownloadResult::Unreachable;
        case CURLE_PEER_FAILED_VERIFICATION: return DownloadResult::Untrusted;
        case CURLE_UNSUPPORTED_PROTOCOL: return DownloadResult::ProtocolRefused;
        case CURLE_TOO_MANY_REDIRECTS: return DownloadResult::TooManyRedirections;
        case CURLE_FAILED_INIT: return DownloadResult::NotStarted;
        default: return DownloadResult::Failed;
    }
}

} // namespace

const char* DownloadResultName(DownloadResult result) {
    switch (result) {
        case DownloadResult::Complete: return "complete";
        case DownloadResult::Cancelled: return "cancelled";
        case DownloadResult::TimedOut: return "timed-out";
        case DownloadResult::TooLarge: return "too-large";
        case DownloadResult::Unreachable: return "unreachable";
        case DownloadResult::Untrusted: return "untrusted";
        case DownloadResult::ProtocolRefused: return "protocol-refused";
        case DownloadResult::TooManyRedirections: return "too-many-redirections";
        case DownloadResult::NotStarted: return "not-started";
        // Shares the final return with a value outside the enum. Leaving out a default lets
        // compilers warn when an enumerator has no case.
        case DownloadResult::Failed: break;
    }
    return "failed";
}

bool EnsureCurlGlobalInit() {
    if (curlGlobalState == GlobalInit::Done) return true;
    if (curlGlobalState == GlobalInit::FailedForGood) return false;
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        curlGlobalState = GlobalInit::FailedForGood;
        return false;
    }
    curlGlobalState = GlobalInit::Done;
    // Registered only after a successful set-up; a failed one never reaches this line.
    atexit(CurlGlobalCleanupAtExit);
    return true;
}

void CurlGlobalCleanupAtExit() {
    if (curlGlobalState != GlobalInit::NotYet) curl_global_cleanup();
    // Makes a second clean-up do nothing, and lets a later EnsureCurlGlobalInit start afresh.
    curlGlobalState = GlobalInit::NotYet;
}

DownloadResult HttpDownloader::Download(const wxString& url, OutputFile* out,
                                        DownloadProgress* progress,
                                        const DownloadOptions& transfer) {
    const wxCharBuffer utf8Url = url.mb_str(wxMBConvUTF8());
    // Both NotStarted returns come before any member is set, so they have nothing to undo.
    if (!EnsureCurlGlobalInit()) return DownloadResult::NotStarted;
    CURL* curl = curl_easy_init();
    if (!curl) return DownloadResult::NotStarted;

    m_curl = curl;
    m_downloading = true;
    m_out = out;
    m_progress = progress;
    // Only the address is kept. The options, even the default argument's temporary, outlive this
    // blocking call.
    m_options = &transfer;
    // Bytes or a flag left from an earlier download would otherwise count against this one's
    // limit.
    m_received = 0;
    m_tooLarge = false;

    // What was asked for over HTTPS stays on HTTPS: a redirection to plain HTTP is refused.
    const bool https = url.Lower().StartsWith("https://");
    OptionSetter options(curl);
    // libcurl reports no progress by default. NOPROGRESS 0 turns the reports on, and both the stop
    // predicate and the sink depend on them to cancel.
    options.Set(CURLOPT_WRITEFUNCTION, &HttpDownloader::WriteCallback)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, &HttpDownloader::ProgressCallback)
        .Set(CURLOPT_WRITEDATA, this)
        .Set(CURLOPT_XFERINFODATA, this)
        .Set(CURLOPT_TIMEOUT, transfer.timeoutSeconds)
        .Set(CURLOPT_CONNECTTIMEOUT, transfer.connectTimeoutSeconds)
        .Set(CURLOPT_FOLLOWLOCATION, 1L)
        .Set(CURLOPT_MAXREDIRS, kMaxRedirections)
        .Set(CURLOPT_PROTOCOLS_STR, "http,https")
        .Set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https")
        .Set(CURLOPT_URL, utf8Url.data())
        .Set(CURLOPT_SSL_VERIFYHOST, 2L)
        .Set(CURLOPT_SSL_VERIFYPEER, 1L);
    if (transfer.stallSeconds > 0) {
        // Slower than a byte a second for the whole period: nothing is coming any more.
        options.Set(CURLOPT_LOW_SPEED_LIMIT, 1L).Set(CURLOPT_LOW_SPEED_TIME, transfer.stallSeconds);
    }
    if (transfer.maxBytes > 0) {
        // Refuses an announced size at once; a body without one is cut in OnWrite.
        options.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    }
    if (!transfer.caBundle.empty()) {
        // The named bundle replaces the system's store rather than adding to it.
        options.Set(CURLOPT_CAINFO, transfer.caBundle.c_str())
            .Set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }

    // A refused option prevents the transfer altogether, so it cannot run without, say, its
    // certificate checks or size limit. The handle is still released below.
    CURLcode result = options.Result();
    if (result == CURLE_OK) result = curl_easy_perform(curl);
    // The short count from OnWrite reaches here as a write error, which ResultOf would turn into
    // Failed; the flag restores the real reason.
    if (m_tooLarge) result = CURLE_FILESIZE_EXCEEDED;

    // libcurl may still call back while closing the handle, so the members the callbacks use are
    // cleared only afterwards.
    curl_easy_cleanup(curl);
    m_curl = nullptr;
    m_downloading = false;
    m_out = nullptr;
    m_progress = nullptr;
    m_options = nullptr;
    return ResultOf(result);
}

// libcurl needs a plain function pointer, hence the static function; user is the object given as
// CURLOPT_WRITEDATA.
size_t HttpDownloader::WriteCallback(char* block, size_t size, size_t count, void* user) {
    if (!user) return 0;
    return static_cast<HttpDownloader*>(user)->OnWrite(block, size * count);
}

int HttpDownloader::ProgressCallback(void* user, int64_t dlTotal, int64_t dlNow,
                                     int64_t ulTotal, int64_t ulNow) {
    if (!user) return 0;
    return static_cast<HttpDownloader*>(user)->OnProgress(dlTotal, dlNow, ulTotal, ulNow);
}

size_t HttpDownloader::OnWrite(const char* block, size_t n) {
    if (m_options && m_options->maxBytes > 0) {
        // The block that crosses the limit is dropped whole: with maxBytes 1000 and 900 received,
        // a block of 200 makes 1100 and the output keeps 900.
        m_received += static_cast<int64_t>(n);
        if (m_received > m_options->maxBytes) {
            // Nothing past the limit is stored; a short count makes libcurl stop here.
            m_tooLarge = true;
            return 0;
        }
    }
    // With no output the body is received and discarded, yet still counted against a limit.
    if (m_out && n != 0) m_out->Write(block, n);
    return n;
}

int HttpDownloader::OnProgress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal,
                               int64_t ulNow) {
    uint32_t total, now;
    if (m_downloading)
        ProgressCounts(dlTotal, dlNow, total, now);
    else
        ProgressCounts(ulTotal, ulNow, total, now);
    // Asked before the sink, so it works without one. A non-zero return makes libcurl abort, which
    // ResultOf reports as Cancelled.
    if (m_options && m_options->stop && m_options->stop()) return 1;
    if (!m_progress) return 0;
    return m_progress->Show(total, now) ? 0 : 1;
}

void ProgressCounts(int64_t total, int64_t now, uint32_t& total32, uint32_t& now32) {
    if (total < 0) total = 0;
    if (now < 0) now = 0;
    // Cutting to the low 32 bits would make a file past 4 GiB show nonsense (now above total).
    while (total > int64_t(UINT32_MAX) || now > int64_t(UINT32_MAX)) {
        // Both are halved even if only one is too big, which keeps the ratio. A total of
        // 6442450944 with 3221225472 received becomes 3221225472 and 1610612736 after one pass,
        // still half.
        total >>= 1;
        now >>= 1;
    }
    total32 = static_cast<uint32_t>(total);
    now32 = static_cast<uint32_t>(now);
}

bool ConsoleDownloadProgress::Show(uint32_t total, uint32_t now) {
    // Prints now before total, the reverse of the parameters; returning true means this sink never
    // cancels.
    printf("\nDownloadProgress %u / %u\n", now, total);
    return true;
}
