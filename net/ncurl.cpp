#include "net/ncurl.h"

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <wx/strconv.h>

#include "net/nstream.h"

namespace {

// 0 not initialised, 1 initialised, -1 initialisation failed for good.
int curlGlobalState = 0;

// Applies the options in order; the first one refused ends the sequence with its code.
class OptionSetter {
public:
    explicit OptionSetter(CURL* curl) : m_curl(curl) {}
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

} // namespace

bool EnsureCurlGlobalInit() {
    if (curlGlobalState == 1) return true;
    if (curlGlobalState == -1) return false;
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        curlGlobalState = -1;
        return false;
    }
    curlGlobalState = 1;
    atexit(CurlGlobalCleanupAtExit);
    return true;
}

void CurlGlobalCleanupAtExit() {
    if (curlGlobalState != 0) curl_global_cleanup();
    curlGlobalState = 0;
}

int NCurl::Download(const wxString& url, NStreamOut* out, NCurlProgress* progress,
                    const NCurlOptions& transfer) {
    const wxCharBuffer utf8Url = url.mb_str(wxMBConvUTF8());
    if (!EnsureCurlGlobalInit()) return CURLE_FAILED_INIT;
    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;

    m_curl = curl;
    m_kind = 1;
    m_out = out;
    m_progress = progress;
    m_options = &transfer;
    m_received = 0;
    m_tooLarge = false;

    // What was asked for over HTTPS stays on HTTPS: a redirection to plain HTTP is refused.
    const bool https = url.Lower().StartsWith("https://");
    OptionSetter options(curl);
    options.Set(CURLOPT_WRITEFUNCTION, &NCurl::WriteCallback)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Set(CURLOPT_XFERINFOFUNCTION, &NCurl::ProgressCallback)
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

    CURLcode result = options.Result();
    if (result == CURLE_OK) result = curl_easy_perform(curl);
    if (m_tooLarge) result = CURLE_FILESIZE_EXCEEDED;

    curl_easy_cleanup(curl);
    m_curl = nullptr;
    m_kind = 0;
    m_out = nullptr;
    m_progress = nullptr;
    m_options = nullptr;
    return result;
}

size_t NCurl::WriteCallback(char* block, size_t size, size_t count, void* user) {
    if (!user) return 0;
    return static_cast<NCurl*>(user)->OnWrite(block, size * count);
}

int NCurl::ProgressCallback(void* user, int64_t dlTotal, int64_t dlNow, int64_t ulTotal,
                            int64_t ulNow) {
    if (!user) return 0;
    return static_cast<NCurl*>(user)->OnProgress(dlTotal, dlNow, ulTotal, ulNow);
}

size_t NCurl::OnWrite(const char* block, size_t n) {
    if (m_options && m_options->maxBytes > 0) {
        m_received += static_cast<int64_t>(n);
        if (m_received > m_options->maxBytes) {
            // Nothing past the limit is stored; a short count makes libcurl stop here.
            m_tooLarge = true;
            return 0;
        }
    }
    if (m_out && n != 0) m_out->Write(block, n);
    return n;
}

int NCurl::OnProgress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow) {
    uint32_t total, now;
    if (m_kind == 1)
        ProgressCounts(dlTotal, dlNow, total, now);
    else
        ProgressCounts(ulTotal, ulNow, total, now);
    if (m_options && m_options->stop && m_options->stop()) return 1;
    if (!m_progress) return 0;
    return m_progress->Show(total, now) ? 0 : 1;
}

void ProgressCounts(int64_t total, int64_t now, uint32_t& total32, uint32_t& now32) {
    if (total < 0) total = 0;
    if (now < 0) now = 0;
    // Cutting to the low 32 bits would make a file past 4 GiB show nonsense (now above total).
    while (total > int64_t(UINT32_MAX) || now > int64_t(UINT32_MAX)) {
        total >>= 1;
        now >>= 1;
    }
    total32 = static_cast<uint32_t>(total);
    now32 = static_cast<uint32_t>(now);
}

bool NCurlProgressConsole::Show(uint32_t total, uint32_t now) {
    printf("\nNCurlProgress::Show %u / %u\n", now, total);
    return true;
}
