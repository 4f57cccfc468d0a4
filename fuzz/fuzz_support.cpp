#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

std::string PrivateFolder() {
    // $TMPDIR first: bench/fuzz.sh points it at a folder in memory that it removes even when a
    // run is interrupted.
    const char* const bases[] = {getenv("TMPDIR"), "/dev/shm", "/tmp"};
    for (const char* base : bases) {
        if (!base || !*base) continue;
        std::string pattern = std::string(base) + "/quietlight-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) return pattern;
    }
    std::fprintf(stderr, "fuzz: no private folder can be made\n");
    std::abort();
}

std::string g_removeAtExit;

void RemoveFolder() {
    if (g_removeAtExit.empty()) return;
    const std::string command = "rm -rf '" + g_removeAtExit + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "fuzz: %s failed\n", command.c_str());
}

} // namespace

void StartToolkitOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    static wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "fuzz: the toolkit did not start\n");
        std::abort();
    }
    // The program writes the toolkit's failed assertions (a damaged settings file makes some) to
    // stderr and goes on; here they would only slow the run.
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) {});
    // The readers say on the toolkit's log what they refuse; a million lines help nobody.
    wxLog::EnableLogging(false);
}

InputFileOnDisk::InputFileOnDisk(const char* name) : m_folder(PrivateFolder()) {
    m_path = m_folder + "/" + name;
    if (g_removeAtExit.empty()) {
        g_removeAtExit = m_folder;
        std::atexit(RemoveFolder);
    }
}

const std::string& InputFileOnDisk::Write(const std::uint8_t* data, std::size_t size) {
    WriteAt(m_path, std::string(reinterpret_cast<const char*>(data), size));
    return m_path;
}

void InputFileOnDisk::WriteAt(const std::string& path, const std::string& bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("fuzz: input file");
        std::abort();
    }
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) {
            std::perror("fuzz: input file");
            std::abort();
        }
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

void FuzzAssertFailed(const char* condition, const char* file, int line, const char* detail) {
    std::fprintf(stderr, "fuzz: %s:%d: %s does not hold%s%s\n", file, line, condition,
                 detail ? ": " : "", detail ? detail : "");
    std::abort();
}
