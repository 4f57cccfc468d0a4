// HttpDownloader against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "net/file_stream.h"
#include "net/http_download.h"
#include "test_server.h"
#include "update/update_transfers.h"

// Failures name the result rather than show its bytes.
void PrintTo(DownloadResult result, std::ostream* out) { *out << DownloadResultName(result); }

namespace {

// Reads through rdbuf() in binary mode, so zero bytes and line endings come back unchanged. A file
// that can't be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the same bytes for the same size, so a test can call it again instead of keeping the
// body. Bytes 0 to 3 are 0, 16, 32 and 49 (3 * 131 = 393, shifted right by 3 is 49). The pattern
// repeats every 2048 bytes.
std::string Payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    return bytes;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Fetched {
    DownloadResult result;
    std::string body;
};

// Evaluated as a default argument at each call of Fetch, so it reads server.caBundle at that
// moment and not at program start.
DownloadOptions TrustingTheTestAuthority() {
    DownloadOptions options;
    options.caBundle = server.caBundle;
    return options;
}

// Downloads into a file under server.dir and returns the result with whatever the file then holds,
// also after a failure. Calls that keep the default name share one file, so transfers running at
// the same time need different names.
Fetched Fetch(HttpDownloader& curl, const std::string& url, DownloadProgress* progress = nullptr,
              const DownloadOptions& options = TrustingTheTestAuthority(),
              const std::string& name = "fetched") {
    const std::string path = server.dir + "/" + name;
    OutputFile out;
    EXPECT_TRUE(out.Open(path, false));
    const DownloadResult result = curl.Download(url, &out, progress, options);
    // Closed before ReadAll opens the same path, so that nothing still held by the stream is
    // missing from the body.
    out.Close();
    return {result, ReadAll(path)};
}

// Uses a fresh downloader for one transfer; tests that check reuse call the other overload with
// their own.
Fetched Fetch(const std::string& url, DownloadProgress* progress = nullptr,
              const DownloadOptions& options = TrustingTheTestAuthority(),
              const std::string& name = "fetched") {
    HttpDownloader curl;
    return Fetch(curl, url, progress, options, name);
}

// Hops(2) gives "hops/x/x/", to be put in front of the real path. The outcome table expects 10
// steps to be followed and 11 to be refused.
std::string Hops(int count) {
    std::string path = "hops/";
    for (int i = 0; i < count; ++i) path += "x/";
    return path;
}

// Records what the sink was told; cancels once `cancelAfter` bytes have arrived (0: never).
class RecordingSink : public DownloadProgress {
public:
    explicit RecordingSink(uint32_t cancelAfter = 0) : m_cancelAfter(cancelAfter) {}
    // Returning false asks for the transfer to stop. With cancelAfter 1048576, a report of 1048575
    // bytes goes on and one of 1048576 stops. sawTotal stays set once a non-zero total was seen,
    // whatever later calls report.
    bool Show(uint32_t total, uint32_t now) override {
        ++calls;
        lastTotal = total;
        lastNow = now;
        if (total != 0) sawTotal = true;
        return m_cancelAfter == 0 || now < m_cancelAfter;
    }
    int calls = 0;
    uint32_t lastTotal = 0, lastNow = 0;
    bool sawTotal = false;

private:
    uint32_t m_cancelAfter;
};

// An HttpDownloader whose fields can be seen, during a transfer and after it.
class ObservedCurl : public HttpDownloader {
public:
    // True only when all four fields are cleared, so one leftover pointer is enough to fail the
    // check after a transfer.
    bool Idle() const { return !m_downloading && !m_curl && !m_out && !m_progress; }
    bool sawBusy = false;

protected:
    size_t OnWrite(const char* block, size_t n) override {
        // Looked at before the base class takes the block, while the transfer is under way. The
        // flag is never cleared here; a test that reuses the object resets it between downloads.
        if (m_downloading && m_curl && m_out) sawBusy = true;
        return HttpDownloader::OnWrite(block, n);
    }
};

} // namespace

// Each row is fetched with a new downloader. The failing rows must also leave the file empty, so a
// refused redirection or certificate may not let any body bytes through.
TEST(HttpDownloadNetwork, OutcomesOfATransfer) {
    const std::string body = Payload(300000);
    server.Serve("download/file.bin", body);
    server.Remove("download/missing.bin");
    const struct {
        const char* what;
        std::string url;
        DownloadResult result;
        bool bodyExpected;
    } cases[] = {
        {"plain download", server.Url("download/file.bin"), DownloadResult::Complete, true},
        {"redirection followed", server.Url("redirect/download/file.bin"),
         DownloadResult::Complete, true},
        {"redirection to http refused", server.Url("to-http/download/file.bin"),
         DownloadResult::ProtocolRefused, false},
        {"redirection to http refused, HTTPS in capitals",
         "HTTPS" + server.Url("to-http/download/file.bin").substr(5),
         DownloadResult::ProtocolRefused, false},
        {"ten redirections followed", server.Url(Hops(10) + "download/file.bin"),
         DownloadResult::Complete, true},
        {"an eleventh redirection refused", server.Url(Hops(11) + "download/file.bin"),
         DownloadResult::TooManyRedirections, false},
        {"untrusted certificate", server.Url("download/file.bin", server.untrustedPort),
         DownloadResult::Untrusted, false},
        {"certificate for another host", server.Url("download/file.bin", server.wrongHostPort),
         DownloadResult::Untrusted, false},
        {"nothing listening", server.Url("download/file.bin", server.closedPort),
         DownloadResult::Unreachable, false},
    };
    // `what` is added to each failure, since all rows share these lines. The bodies are compared
    // inside EXPECT_TRUE, which keeps 300000 bytes of binary out of the failure message.
    for (const auto& c : cases) {
        const Fetched got = Fetch(c.url);
        EXPECT_EQ(got.result, c.result) << c.what;
        if (c.bodyExpected) EXPECT_TRUE(got.body == body) << c.what;
        else EXPECT_TRUE(got.body.empty()) << c.what;
    }
}

// An HTTP error status is not a transfer failure: the result is Complete and the server's page is
// stored like any other body. A caller can't tell a missing file from a good one by this result
// alone.
TEST(HttpDownloadNetwork, ErrorPageArrivesAsABody) {
    server.Remove("download/missing.bin");
    const Fetched got = Fetch(server.Url("download/missing.bin"));
    EXPECT_EQ(got.result, DownloadResult::Complete);
    EXPECT_NE(got.body.find("404 Not Found"), std::string::npos);
}

// Runs two transfers on one object, the first with a sink and the second without. Idle() is
// checked before, between and after them, so state left by the first, its progress pointer
// included, shows up before the second starts.
TEST(HttpDownloadNetwork, TwoDownloadsInARowLeaveTheFieldsZero) {
    server.Serve("download/a.txt", "first");
    server.Serve("download/b.txt", Payload(100000));
    ObservedCurl curl;
    RecordingSink sink;
    EXPECT_TRUE(curl.Idle());
    EXPECT_EQ(Fetch(curl, server.Url("download/a.txt"), &sink).body, "first");
    EXPECT_TRUE(curl.sawBusy);
    EXPECT_TRUE(curl.Idle());
    // Without this reset the flag from the first download would satisfy the check after the
    // second.
    curl.sawBusy = false;
    EXPECT_TRUE(Fetch(curl, server.Url("download/b.txt")).body == Payload(100000));
    EXPECT_TRUE(curl.sawBusy);
    EXPECT_TRUE(curl.Idle());
}

TEST(HttpDownloadNetwork, ProgressAndCancel) {
    const std::string body = Payload(8 << 20);
    server.Serve("download/big.bin", body);

    RecordingSink all;
    EXPECT_EQ(Fetch(server.Url("download/big.bin"), &all).result, DownloadResult::Complete);
    EXPECT_EQ(all.lastTotal, body.size());
    EXPECT_EQ(all.lastNow, body.size());

    // Cancelled, and what had arrived stays in the file.
    RecordingSink cancelling(1 << 20);
    // The sink refuses at 1048576 of 8388608 bytes. The file must hold at least that much but not
    // everything, and must match the start of the body.
    const Fetched cancelled = Fetch(server.Url("download/big.bin"), &cancelling);
    EXPECT_EQ(cancelled.result, DownloadResult::Cancelled);
    EXPECT_GE(cancelled.body.size(), size_t(1) << 20);
    EXPECT_LT(cancelled.body.size(), body.size());
    EXPECT_TRUE(body.compare(0, cancelled.body.size(), cancelled.body) == 0);
}

// Without an announced length the sink is still called, but with a total of 0 each time. Code that
// shows progress must therefore accept 0 and not divide by it.
TEST(HttpDownloadNetwork, UnknownSizeStillCompletes) {
    const std::string body = Payload(200000);
    server.Serve("download/unsized.bin", body);
    RecordingSink sink;
    const Fetched got = Fetch(server.Url("chunked/download/unsized.bin"), &sink);
    EXPECT_EQ(got.result, DownloadResult::Complete);
    EXPECT_TRUE(got.body == body);
    EXPECT_GT(sink.calls, 0);
    EXPECT_FALSE(sink.sawTotal);
}

// The default options limit the whole transfer, even while bytes keep coming. At 16384 bytes a
// second, 30 seconds bring about 491520 of 1048576 bytes; the bounds of 200000 bytes and 40
// seconds leave room for a slow machine.
TEST(HttpDownloadNetwork, TransferLongerThanThirtySecondsTimesOut) {
    // 1 MiB at 16 KiB/s would take a minute.
    server.Serve("download/slow.bin", Payload(1 << 20));
    const auto start = Clock::now();
    const Fetched got = Fetch(server.Url("slow/download/slow.bin"));
    const double seconds = SecondsSince(start);
    EXPECT_EQ(got.result, DownloadResult::TimedOut);
    EXPECT_GE(seconds, 29.5);
    EXPECT_LT(seconds, 40);
    // What arrived in the 30 seconds is kept.
    EXPECT_GT(got.body.size(), 200000u);
    EXPECT_LT(got.body.size(), size_t(1) << 20);
    EXPECT_TRUE(Payload(1 << 20).compare(0, got.body.size(), got.body) == 0);
}

// The limit is inclusive: 300000 bytes pass with maxBytes 300000 and fail with 299999. The chunked
// rows announce no size, so there the excess can only be noticed as the bytes arrive.
TEST(HttpDownloadNetwork, BodyOverTheSizeLimitIsCutAndRefused) {
    const std::string body = Payload(300000);
    server.Serve("download/limit.bin", body);
    const struct {
        const char* what;
        const char* path;
        int64_t limit;
        DownloadResult result;
    } cases[] = {
        {"announced size at the limit", "download/limit.bin", 300000, DownloadResult::Complete},
        {"announced size over the limit", "download/limit.bin", 299999, DownloadResult::TooLarge},
        {"unannounced size at the limit", "chunked/download/limit.bin", 300000,
         DownloadResult::Complete},
        {"unannounced size over the limit", "chunked/download/limit.bin", 100000,
         DownloadResult::TooLarge},
    };
    for (const auto& c : cases) {
        DownloadOptions options = TrustingTheTestAuthority();
        options.maxBytes = c.limit;
        const Fetched got = Fetch(server.Url(c.path), nullptr, options);
        EXPECT_EQ(got.result, c.result) << c.what;
        if (c.result == DownloadResult::Complete) {
            EXPECT_TRUE(got.body == body) << c.what;
        } else {
            // Nothing past the limit reached the file.
            EXPECT_LE(got.body.size(), size_t(c.limit)) << c.what;
            // Holds for an empty file too, so a transfer refused before its first byte passes as
            // well as one cut midway.
            EXPECT_TRUE(body.compare(0, got.body.size(), got.body) == 0) << c.what;
        }
    }
}

namespace {

// Gives up after `seconds`, so that a transfer that never ends fails its test rather than
// holding it until the test program is killed; once bytes arrived, calls `onBytes` once.
class Watchdog : public DownloadProgress {
public:
    explicit Watchdog(double seconds, std::function<void()> onBytes = nullptr)
        : m_seconds(seconds), m_onBytes(std::move(onBytes)) {}
    // Running out of time returns false, which cancels the transfer, so a test waiting for
    // TimedOut or Complete fails instead of hanging. Clearing m_onBytes makes the callback run
    // once; bytesAt is taken just after it and isn't set when no callback was given.
    bool Show(uint32_t, uint32_t now) override {
        if (now > 0 && m_onBytes) {
            m_onBytes();
            m_onBytes = nullptr;
            bytesAt = Clock::now();
        }
        return SecondsSince(m_start) < m_seconds;
    }
    Clock::time_point bytesAt;

private:
    // The clock starts when the object is built, not at the first call of Show, so build it right
    // before the transfer.
    Clock::time_point m_start = Clock::now();
    double m_seconds;
    std::function<void()> m_onBytes;
};

// A server that takes connections and never says a word; its port.
int SilentServer(int& fd) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace

TEST(InstallerTransfer, TakesAsLongAsBytesKeepComingButNotASilentServer) {
    // 600 KiB at 16 KiB/s: a steady transfer of 37 seconds, longer than the document's limit.
    const std::string body = Payload(600 << 10);
    server.Serve("download/steady.bin", body);
    int silentFd = -1;
    const int silentPort = SilentServer(silentFd);
    ASSERT_GT(silentPort, 0);

    // Meanwhile a connection that is taken but never answered (no TLS handshake).
    DownloadResult silentResult = DownloadResult::NotStarted;
    double silentSeconds = 0;
    // Runs beside the steady transfer, so the test takes about 37 seconds rather than the sum of
    // both waits. It writes to its own file, "silent". The two captured results may be read only
    // after join().
    std::thread connecting([&] {
        Watchdog watchdog(90);
        const auto start = Clock::now();
        silentResult = Fetch(server.Url("download/steady.bin", silentPort), &watchdog,
                             InstallerTransfer(), "silent").result;
        silentSeconds = SecondsSince(start);
    });
    Watchdog watchdog(90);
    const auto start = Clock::now();
    const Fetched steady = Fetch(server.Url("slow/download/steady.bin"), &watchdog,
                                 InstallerTransfer());
    const double steadySeconds = SecondsSince(start);
    connecting.join();
    // Only after the join: closing the listening socket earlier would break the waiting connection
    // and end it before its timeout.
    close(silentFd);

    EXPECT_EQ(steady.result, DownloadResult::Complete);
    // 614400 bytes at 16384 a second take 37.5 seconds. Passing 31 shows that no 30-second limit
    // on the whole transfer applied.
    EXPECT_GT(steadySeconds, 31);
    EXPECT_TRUE(steady.body == body);
    EXPECT_EQ(silentResult, DownloadResult::TimedOut);
    EXPECT_GE(silentSeconds, 29.5);
    EXPECT_LT(silentSeconds, 45);
}

TEST(InstallerTransfer, FailsWhenNothingCameForThirtySeconds) {
    server.Serve("download/stalled.bin", Payload(64 << 20));
    // The server stops dead once the first bytes arrived; what its socket buffers hold still
    // comes, then nothing.
    Watchdog watchdog(120, [] { kill(server.pid, SIGSTOP); });
    const Fetched got =
        Fetch(server.Url("download/stalled.bin"), &watchdog, InstallerTransfer());
    const double silentFor = SecondsSince(watchdog.bytesAt);
    // Must run whatever the result was, or the server would stay frozen for later tests; the
    // checks come after it.
    kill(server.pid, SIGCONT);
    EXPECT_EQ(got.result, DownloadResult::TimedOut);
    EXPECT_GE(silentFor, 29.5);
    EXPECT_LT(silentFor, 60);
    EXPECT_LT(got.body.size(), size_t(64) << 20);
}
