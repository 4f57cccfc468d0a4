// Pieces of the update mechanism that need no server: progress figures, the installer's
// signature check, the offer's page and web address, starting the installer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/utils.h>

#include "net/http_download.h"
#include "net/progress_pacer.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "ui/language.h"
#include "update/installer_launcher.h"
#include "update/installer_verification.h"
#include "update/local_copies.h"
#include "update/refused_version.h"
#include "update/release_notes_view.h"
#include "update/signature_verifier.h"
#include "update/update_offer.h"
#include "update/update_site.h"

namespace {

// EVP_EncodeBlock writes 4 characters for each 3 input bytes begun, plus a closing NUL, which is
// why the buffer has one byte more than the text. Its return value leaves the NUL out, and the
// resize drops it. A 32-byte key takes 4 * 11 + 1 = 45 bytes and ends as 44 characters.
std::string Base64(const unsigned char* data, size_t size) {
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, int(size));
    out.resize(n);
    return out;
}

// A fresh Ed25519 key pair: signs messages and gives its public key in base64.
class TestKey {
public:
    // The null m_key makes EVP_PKEY_keygen allocate the key itself; the destructor frees it. The
    // context is needed only while generating.
    TestKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestKey() { EVP_PKEY_free(m_key); }
    std::string PublicBase64() const {
        unsigned char raw[32];
        // The size goes in as the room in the buffer and comes back as the bytes written; Sign
        // relies on the same convention.
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &size);
        return Base64(raw, size);
    }
    std::string Sign(const std::string& message) const {
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named here, and OpenSSL accepts the
        // message only in one EVP_DigestSign call, not piece by piece through updates.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return Base64(signature, size);
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// Puts the content in a file and has it verified through a read-only descriptor, which stays ours
// to close. Each call overwrites the same "installer" file in the folder, so calls on one folder
// must not overlap.
bool VerifyContent(const TempDir& dir, const std::string& content, const std::string& signature,
                   const std::string& key) {
    const std::string path = dir / "installer";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // descriptor opened next sees the whole content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const int fd = open(path.c_str(), O_RDONLY);
    const bool ok = VerifyFileSignature(fd, signature, key);
    close(fd);
    return ok;
}

} // namespace

TEST(Progress, PercentOfLargeSizes) {
    // 100 * 50000000 is 5000000000, more than 32 bits hold, so the product needs a wider type. The
    // exact result is 83.33, and the fraction is cut off.
    EXPECT_EQ(ProgressPercent(60000000u, 50000000u), 83);
    EXPECT_EQ(ProgressPercent(4000000000u, 3000000000u), 75);
    EXPECT_EQ(ProgressPercent(4294967295u, 4294967295u), 100);
    // A total of 0 must not be divided by, and a count beyond the total, 250 of 100, stops at 100.
    EXPECT_EQ(ProgressPercent(0, 12345), 0);
    EXPECT_EQ(ProgressPercent(100, 250), 100);
}

TEST(Progress, PacerRedrawsAtAPersonsRateAndShowsTheEnd) {
    ProgressPacer pacer;
    // Starts at a value no percentage can have, which shows whether a call has written to it.
    int percent = -1;
    EXPECT_EQ(pacer.Next(60000000, 0, 0, percent), ProgressPacer::kRedraw);
    EXPECT_EQ(percent, 0);
    // Only 40 ms after the first drawing, so the new count is held back; at 100 ms it is due.
    EXPECT_EQ(pacer.Next(60000000, 1000000, 40, percent), ProgressPacer::kNothing);
    EXPECT_EQ(pacer.Next(60000000, 50000000, 100, percent), ProgressPacer::kRedraw);
    EXPECT_EQ(percent, 83);
    // The end is shown at once, and once.
    EXPECT_EQ(pacer.Next(60000000, 60000000, 110, percent), ProgressPacer::kRedraw);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(pacer.Next(60000000, 60000000, 120, percent), ProgressPacer::kNothing);
}

// A pacer that waited for the clock to pass its last reading would freeze the bar for an hour in
// the first case. Taken as unsigned 32-bit differences, the step back of 1 ms reads as 4294967295
// ms and the wrap as 206 ms.
TEST(Progress, PacerKeepsGoingWhenTheClockGoesBackOrWraps) {
    const struct {
        const char* what;
        uint32_t before, after;
    } cases[] = {
        {"stepped back an hour", 5000000, 5000000 - 3600000},
        {"stepped back 1 ms", 5000000, 4999999},
        {"wrapped past 2^32", 4294967290u, 200},
    };
    for (const auto& c : cases) {
        ProgressPacer pacer;
        int percent = -1;
        // The first call of a fresh pacer draws whatever the clock says; here it records the
        // reading that the next call then contradicts.
        EXPECT_EQ(pacer.Next(1000, 100, c.before, percent), ProgressPacer::kRedraw) << c.what;
        EXPECT_EQ(pacer.Next(1000, 200, c.after, percent), ProgressPacer::kRedraw) << c.what;
        EXPECT_EQ(percent, 20) << c.what;
        // And paces on from the new reading.
        EXPECT_EQ(pacer.Next(1000, 300, c.after + 50, percent), ProgressPacer::kNothing) << c.what;
        // Counted from c.after, 50 ms is too early and 100 ms is enough, so the odd reading has
        // become the new base.
        EXPECT_EQ(pacer.Next(1000, 400, c.after + 100, percent), ProgressPacer::kRedraw) << c.what;
    }
}

// A total of 0 means the size is unknown. There is no percentage to draw, but the caller must
// still be told regularly to look for a cancel.
TEST(Progress, UnknownSizeNeverMovesTheBarButCancelIsPolled) {
    ProgressPacer pacer;
    int percent = -1;
    int64_t lastLook = 0;
    for (int64_t ms = 0; ms <= 2000; ms += 7) {
        const ProgressPacer::Step step = pacer.Next(0, uint32_t(ms * 1000), ms, percent);
        EXPECT_NE(step, ProgressPacer::kRedraw) << ms;
        if (step == ProgressPacer::kPollCancel) lastLook = ms;
        // Time advances in steps of 7 ms, so a poll that falls due between two calls can come up
        // to one step late.
        EXPECT_LE(ms - lastLook, ProgressPacer::kIntervalMs + 7) << ms;
    }
    EXPECT_EQ(percent, -1);
}

TEST(Progress, CountsPast32BitsKeepTheirRatio) {
    uint32_t total, now;
    // Counts that fit in 32 bits come through unchanged.
    ProgressCounts(60000000, 50000000, total, now);
    EXPECT_EQ(total, 60000000u);
    EXPECT_EQ(now, 50000000u);
    // 6 GiB of 8 GiB: cut to their low 32 bits these would read 2 GiB of 0.
    ProgressCounts(int64_t(8) << 30 << 0, int64_t(6) << 30, total, now);
    // 8 GiB is 2^33 and does not fit, so both counts have to shrink by the same factor for 6 of 8
    // to remain 75 percent.
    EXPECT_EQ(ProgressPercent(total, now), 75);
    // A negative total comes out as 0, the value the pacer takes as an unknown size.
    ProgressCounts(-1, -1, total, now);
    EXPECT_EQ(total, 0u);
}

TEST(Signature, Base64Decoding) {
    std::string bytes;
    EXPECT_TRUE(DecodeBase64("aGk=", bytes));
    EXPECT_EQ(bytes, "hi");
    // A line break within the text is skipped: the 8 characters around it give 6 bytes.
    EXPECT_TRUE(DecodeBase64("aGVs\nbG8h", bytes));
    EXPECT_EQ(bytes, "hello!");
    // Among these are a length that is no multiple of 4, padding before the end, a character
    // outside the alphabet, and padding with no data.
    for (const char* bad : {"", "aGk", "a=Gk", "aG!=", "====", "aGk==="}) {
        EXPECT_FALSE(DecodeBase64(bad, bytes)) << bad;
    }
}

TEST(Signature, OnlyTheMakersSignatureOfTheseBytesVerifies) {
    TempDir dir;
    TestKey maker, other;
    const std::string installer = "#!/bin/sh\necho installing\n" + std::string(100000, 'x');
    const std::string signature = maker.Sign(installer);
    const std::string key = maker.PublicBase64();

    EXPECT_TRUE(VerifyContent(dir, installer, signature, key));
    std::string tampered = installer;
    // Flipping one bit keeps the length, so only a check of the content can notice; the next case
    // changes the length instead.
    tampered[50000] ^= 1;
    EXPECT_FALSE(VerifyContent(dir, tampered, signature, key));
    EXPECT_FALSE(VerifyContent(dir, installer + "\n", signature, key));
    // A sound signature by the wrong key, then the right signature held against the wrong key.
    EXPECT_FALSE(VerifyContent(dir, installer, other.Sign(installer), key));
    EXPECT_FALSE(VerifyContent(dir, installer, signature, other.PublicBase64()));
    // Missing or malformed signature, no key in the build, a key of the wrong size.
    EXPECT_FALSE(VerifyContent(dir, installer, "", key));
    // Dropping 4 characters removes 3 bytes: what is left is still valid base64, but decodes to 61
    // bytes instead of 64.
    EXPECT_FALSE(VerifyContent(dir, installer, signature.substr(4), key));
    EXPECT_FALSE(VerifyContent(dir, installer, signature, ""));
    EXPECT_FALSE(VerifyContent(dir, installer, signature, "aGk="));
    // The whole of a file of a few MiB is checked, to its last byte.
    const std::string large = std::string(3 << 20, 'i') + "end";
    const std::string largeSignature = maker.Sign(large);
    EXPECT_TRUE(VerifyContent(dir, large, largeSignature, key));
    // The offsets are the first byte of the second MiB, a byte 7 past 2.5 MiB, and the very last
    // byte, 3145730. A reader that stopped after its first block or lost the short tail would
    // accept one of them.
    for (size_t at : {size_t(1) << 20, (size_t(5) << 19) + 7, large.size() - 1}) {
        std::string changed = large;
        changed[at] ^= 1;
        EXPECT_FALSE(VerifyContent(dir, changed, largeSignature, key)) << "byte " << at;
    }
    // An empty file can be signed too.
    EXPECT_TRUE(VerifyContent(dir, "", maker.Sign(""), key));
    // The descriptor a failed open returns counts as not verified.
    EXPECT_FALSE(VerifyFileSignature(-1, signature, key));
}

TEST(Signature, OnlyASignedRegularFileOfOursIsMadeExecutable) {
    TempDir dir;
    TestKey maker;
    const std::string installer = "#!/bin/sh\necho installing\n";
    const std::string signature = maker.Sign(installer);
    const std::string key = maker.PublicBase64();
    // lstat looks at a link itself instead of following it. A missing file gives -1, which no real
    // mode equals.
    auto mode = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    auto write = [&](const std::string& name, const std::string& content) {
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        // Set explicitly, since the mode of a newly created file depends on the umask.
        chmod(path.c_str(), 0600);
        return path;
    };

    const std::string tampered = write("tampered", installer + "\n");
    EXPECT_FALSE(VerifyAndMarkExecutable(tampered, signature, key));
    EXPECT_EQ(mode(tampered), 0600);

    // A link to a signed file of ours: neither the link nor its target changes.
    const std::string target = write("target", installer);
    const std::string link = dir / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The content behind the link matches the signature, so the refusal can come only from its
    // being a link.
    EXPECT_FALSE(VerifyAndMarkExecutable(link, signature, key));
    EXPECT_EQ(mode(target), 0600);

    const std::string good = write("good", installer);
    EXPECT_TRUE(VerifyAndMarkExecutable(good, signature, key));
    // Execution is granted to the owner alone; group and others still get nothing.
    EXPECT_EQ(mode(good), 0700);

    // A signed file of another user (only root can give a file away).
    if (getuid() != 0) GTEST_SKIP() << "not root: the file of another owner is not tried";
    const std::string foreign = write("foreign", installer);
    // Root can still read the file after giving it away, so the refusal rests on the owner and not
    // on a failed open.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(VerifyAndMarkExecutable(foreign, signature, key));
    EXPECT_EQ(mode(foreign), 0600);
}

TEST(Offer, NotesPageListsEveryVersionNewestFirst) {
    UpdateDocument document;
    document.releases = {{"1.2.0", "<ul><li>New</li></ul>"}, {"1.1.0", ""}};
    EXPECT_EQ(ReleaseNotesHtml(document),
              "<html><body>\n"
              "<p><font color='blue'><b>Version 1.2.0</b></font></p>\n"
              "<p><ul><li>New</li></ul></p>\n"
              "<p><font color='blue'><b>Version 1.1.0</b></font></p>\n"
              "<p></p>\n"
              "</body></html>\n");
}

TEST(Offer, OnlyWebLinksOfTheNotesLeaveForTheBrowser) {
    const struct {
        const char* href;
        bool web;
    } cases[] = {
        {"https://example.org/news", true},
        {"http://example.org:8080/a?b#c", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"file:///etc/passwd", false},
        {"file://localhost/etc/passwd", false},
        {"/etc/passwd", false},
        {"notes.html", false},
        {"#top", false},
        {"//example.org/x", false},
        {"https:///etc/passwd", false},
        {"https:example.org", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"ftp://example.org/x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebLink(c.href), c.web) << c.href;
}

TEST(Offer, WithoutANewerVersionNothingIsOffered) {
    for (UpdateCheckKind kind : {UpdateCheckKind::AtStartup, UpdateCheckKind::OnRequest}) {
        const UpdateOffer offer(kind, "Quietlight", "1.0.0 Beta");
        EXPECT_EQ(offer.Ask(UpdateDocument()), UpdateResult::NothingNewer);
    }
}

TEST(Offer, WebPageFollowsTheDisplayLanguage) {
    const struct {
        int lang;
        const char* url;
    } cases[] = {
        {kLangFrench, "https://example.org/fr/logiciels/quietlight/"},
        {kLangEnglish, "https://example.org/en/software/quietlight/"},
        {kLangSystem, "https://example.org/en/software/quietlight/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateSite("https://example.org/", "Quietlight", c.lang).WebPageUrl(), c.url)
            << c.lang;
}

TEST(Offer, DownloadsGoToThePrivateFolder) {
    TempDir dir;
    const std::string runtime = dir / "run with blanks";
    mkdir(runtime.c_str(), 0700);
    wxString saved;
    const bool had = wxGetEnv("XDG_RUNTIME_DIR", &saved);
    wxSetEnv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(LocalInstallerPath(),
              runtime + "/QuietlightSetup-" + std::to_string(getpid()) + ".run");
    if (had) wxSetEnv("XDG_RUNTIME_DIR", saved); else wxUnsetEnv("XDG_RUNTIME_DIR");
}

TEST(Launcher, StartsOnlyWhatCanRun) {
    TempDir dir;
    const std::string folder = dir / "a folder with blanks";
    mkdir(folder.c_str(), 0700);
    const std::string program = folder + "/Setup.run";
    // The script writes "ran.new" and then renames it to this path, so once the file exists its
    // content is complete.
    const std::string witness = folder + "/ran";
    // It reports its argument count, whether it holds descriptor 100, which we keep open
    // without close-on-exec while it starts, and the version it is told was offered.
    std::ofstream(program) << "#!/bin/sh\n"
                              "fd=closed; [ -e /proc/$$/fd/100 ] && fd=open\n"
                              "printf '%s\\n' \"$# $fd\" \"$QL_OFFERED_VERSION\" > '" << witness << ".new'\n"
                              "mv '" << witness << ".new' '" << witness << "'\n";
    // An earlier value in our own environment is not the one passed on.
    ScopedEnv stale(kOfferedVersionVariable, "0.9");

    EXPECT_FALSE(LaunchInstaller(folder + "/missing.run", "1.0.2"));
    std::ofstream(folder + "/garbage.run") << "<html>404</html>";
    // Made executable so that the refusal depends on the content, not on the mode.
    chmod((folder + "/garbage.run").c_str(), 0700);
    EXPECT_FALSE(LaunchInstaller(folder + "/garbage.run", "1.0.2"));  // not an installer script

    // Started by the shell: the mode counts for nothing, as on a folder mounted noexec.
    chmod(program.c_str(), 0600);
    const int inherited = open("/dev/null", O_RDONLY);
    // dup2 gives a copy without the close-on-exec flag, at the fixed number the script looks for.
    ASSERT_EQ(dup2(inherited, 100), 100);
    const bool started = LaunchInstaller(program, wxString::FromUTF8("1.0.0 Bêta"));
    // Closed before the assertion, which would leave the test at once on failure.
    close(100);
    close(inherited);
    ASSERT_TRUE(started);
    // The launch does not wait for the script to finish, so allow it up to 200 * 10 ms, about 2
    // seconds.
    for (int i = 0; i < 200 && access(witness.c_str(), F_OK) != 0; ++i) usleep(10000);
    std::ifstream ran(witness);
    std::string arguments, descriptor, offered;
    ran >> arguments >> descriptor;
    // The >> operator leaves the line break unread, and getline would return an empty line without
    // this. getline is needed because the version contains a blank.
    ran.ignore(1);
    std::getline(ran, offered);
    EXPECT_EQ(arguments, "0");                              // started with no arguments
    EXPECT_EQ(descriptor, "closed");                        // and none of our files
    EXPECT_EQ(offered, "1.0.0 Bêta");                       // the version it records if refused
}
