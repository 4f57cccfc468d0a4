// NCurl against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <chrono>
#include <curl/curl.h>
#include <fstream>
#include <sstream>

#include "net/ncurl.h"
#include "net/nstream.h"
#include "test_server.h"

namespace {

// Reads in binary mode, so the result can be compared byte for byte with what was served. An
// unreadable file looks like an empty one.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixed by size alone: byte i is i * 131 / 8, cut to 8 bits, so byte 100 is 13100 / 8 = 1637,
// stored as 101. Tests rebuild the expected body with a second call.
std::string Payload(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    return bytes;
}

struct Fetched {
    int result;
    std::string body;
};

// `result` is compared with libcurl's CURLE_ codes. The body is read back whatever the result,
// which lets tests check what a failed transfer left. Each call writes the same path, so two
// fetches must not overlap.
Fetched Fetch(NCurl& curl, const std::string& url, NCurlProgress* progress = nullptr) {
    const std::string path = server.dir + "/fetched";
    NStreamOut out;
    EXPECT_TRUE(out.Open(path, false));
    const int result = curl.Download(url, &out, progress);
    // Has to come before ReadAll, which opens the file anew and would miss bytes not yet written
    // out.
    out.Close();
    return {result, ReadAll(path)};
}

Fetched Fetch(const std::string& url, NCurlProgress* progress = nullptr) {
    NCurl curl;
    return Fetch(curl, url, progress);
}

// Records what the sink was told; cancels once `cancelAfter` bytes have arrived (0: never).
class RecordingSink : public NCurlProgress {
public:
    explicit RecordingSink(uint32_t cancelAfter = 0) : m_cancelAfter(cancelAfter) {}
    // A false return cancels. The test `now < m_cancelAfter` stops at the first report that
    // reaches the threshold, and reports can jump past it, so more than cancelAfter bytes may have
    // arrived by then.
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

// An NCurl whose fields can be seen, during a transfer and after it.
class ObservedCurl : public NCurl {
public:
    // Goes by m_kind, which is 0 between transfers and 1 while OnWrite runs, together with the
    // three pointers. All must be zero again after Download returns.
    bool Idle() const { return m_kind == 0 && !m_curl && !m_out && !m_progress; }
    bool sawBusy = false;

protected:
    size_t OnWrite(const char* block, size_t n) override {
        // Samples the fields from inside the transfer, then passes the block on; without the call
        // to the base class the block would not be handled and its return value would be lost.
        if (m_kind == 1 && m_curl && m_out) sawBusy = true;
        return NCurl::OnWrite(block, n);
    }
};

} // namespace

// A certificate from an unknown authority and one for another host give the same code, so the
// result doesn't tell them apart. Every failing row must leave an empty file.
TEST(NCurlNetwork, OutcomesOfATransfer) {
    const std::string body = Payload(300000);
    server.Serve("download/file.bin", body);
    server.Remove("download/missing.bin");
    const struct {
        const char* what;
        std::string url;
        int result;
        bool bodyExpected;
    } cases[] = {
        {"plain download", server.Url("download/file.bin"), CURLE_OK, true},
        {"redirection followed", server.Url("redirect/download/file.bin"), CURLE_OK, true},
        {"redirection to http refused", server.Url("to-http/download/file.bin"),
         CURLE_UNSUPPORTED_PROTOCOL, false},
        {"untrusted certificate", server.Url("download/file.bin", server.untrustedPort),
         CURLE_PEER_FAILED_VERIFICATION, false},
        {"certificate for another host", server.Url("download/file.bin", server.wrongHostPort),
         CURLE_PEER_FAILED_VERIFICATION, false},
        {"nothing listening", server.Url("download/file.bin", server.closedPort),
         CURLE_COULDNT_CONNECT, false},
    };
    for (const auto& c : cases) {
        const Fetched got = Fetch(c.url);
        EXPECT_EQ(got.result, c.result) << c.what;
        if (c.bodyExpected) EXPECT_TRUE(got.body == body) << c.what;
        else EXPECT_TRUE(got.body.empty()) << c.what;
    }
}

// A 404 still returns CURLE_OK with the error page as the body, so callers have to inspect the
// content to notice it.
TEST(NCurlNetwork, ErrorPageArrivesAsABody) {
    server.Remove("download/missing.bin");
    const Fetched got = Fetch(server.Url("download/missing.bin"));
    EXPECT_EQ(got.result, CURLE_OK);
    EXPECT_NE(got.body.find("404 Not Found"), std::string::npos);
}

// Reuses one object with a sink and then without, checking between the two that nothing of the
// first transfer remains.
TEST(NCurlNetwork, TwoDownloadsInARowLeaveTheFieldsZero) {
    server.Serve("download/a.txt", "first");
    server.Serve("download/b.txt", Payload(100000));
    ObservedCurl curl;
    RecordingSink sink;
    EXPECT_TRUE(curl.Idle());
    EXPECT_EQ(Fetch(curl, server.Url("download/a.txt"), &sink).body, "first");
    EXPECT_TRUE(curl.sawBusy);
    EXPECT_TRUE(curl.Idle());
    curl.sawBusy = false;
    EXPECT_TRUE(Fetch(curl, server.Url("download/b.txt")).body == Payload(100000));
    EXPECT_TRUE(curl.sawBusy);
    EXPECT_TRUE(curl.Idle());
}

TEST(NCurlNetwork, ProgressAndCancel) {
    const std::string body = Payload(8 << 20);
    server.Serve("download/big.bin", body);

    RecordingSink all;
    EXPECT_EQ(Fetch(server.Url("download/big.bin"), &all).result, CURLE_OK);
    EXPECT_EQ(all.lastTotal, body.size());
    EXPECT_EQ(all.lastNow, body.size());

    // Cancelled: 42, and what had arrived stays in the file.
    RecordingSink cancelling(1 << 20);
    // With a threshold of 1 MiB in a body of 8 MiB, the kept part must be a true prefix: at least
    // 1048576 bytes, fewer than 8388608, and equal to the start of the body.
    const Fetched cancelled = Fetch(server.Url("download/big.bin"), &cancelling);
    EXPECT_EQ(cancelled.result, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_GE(cancelled.body.size(), size_t(1) << 20);
    EXPECT_LT(cancelled.body.size(), body.size());
    EXPECT_TRUE(body.compare(0, cancelled.body.size(), cancelled.body) == 0);
}

// A chunked answer carries no length, so `total` is 0 in every report, yet the end of the body is
// still recognised and the result is CURLE_OK.
TEST(NCurlNetwork, UnknownSizeStillCompletes) {
    const std::string body = Payload(200000);
    server.Serve("download/unsized.bin", body);
    RecordingSink sink;
    const Fetched got = Fetch(server.Url("chunked/download/unsized.bin"), &sink);
    EXPECT_EQ(got.result, CURLE_OK);
    EXPECT_TRUE(got.body == body);
    EXPECT_GT(sink.calls, 0);
    EXPECT_FALSE(sink.sawTotal);
}

// The limit covers the whole transfer and not just silence, since bytes arrive steadily here. The
// full body would need 64 seconds; about 491520 bytes fit into 30. The time bounds allow for timer
// rounding below and a slow machine above.
TEST(NCurlNetwork, TransferLongerThanThirtySecondsTimesOut) {
    // 1 MiB at 16 KiB/s would take a minute.
    server.Serve("download/slow.bin", Payload(1 << 20));
    const auto start = std::chrono::steady_clock::now();
    const Fetched got = Fetch(server.Url("slow/download/slow.bin"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(got.result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_GE(seconds, 29.5);
    EXPECT_LT(seconds, 40);
    // What arrived in the 30 seconds is kept.
    EXPECT_GT(got.body.size(), 200000u);
    EXPECT_LT(got.body.size(), size_t(1) << 20);
    EXPECT_TRUE(Payload(1 << 20).compare(0, got.body.size(), got.body) == 0);
}
