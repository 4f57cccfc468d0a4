#include "base/child_program.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exec reports within microseconds; the bound only keeps a child stopped before its exec
// from holding up the event loop.
constexpr int kStartReportWaitMs = 5000;

// Everything of this program's beyond the standard streams closes at the exec. Async-signal
// safe: runs between fork and exec.
void CloseOnExecFrom3() {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The child's side, between fork and exec (async-signal-safe calls only). Returns only when
// the exec failed, with its errno.
int ExecChild(pid_t parent, const char* path, char* const* argv, int notes) {
    // Ends with this program, however it ends; a parent already gone (before the call) is seen
    // by its pid changing.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return errno;
    if (getppid() != parent) _exit(127);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(notes, STDIN_FILENO) < 0) return errno;
    CloseOnExecFrom3();
    // execv, not execvp: no search, and no shell for a file the system does not execute.
    execv(path, argv);
    return errno;
}

// Reads the child's report until the pipe closes (the exec succeeded, or the child wrote the
// errno and ended) or the bound passes.
ChildStart ReadStartReport(int fd) {
    unsigned char bytes[sizeof(int)];
    size_t count = 0;
    const gint64 deadline = g_get_monotonic_time() + kStartReportWaitMs * 1000;
    while (count < sizeof bytes) {
        const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
        if (left <= 0) break;
        struct pollfd ready = {fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        const ssize_t n = read(fd, bytes + count, sizeof bytes - count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        count += static_cast<size_t>(n);
    }
    return ChildStartFromReport(bytes, count);
}

} // namespace

ChildStart ChildStartFromExecError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return ChildStart::Missing;
        case EACCES:
        case EPERM: return ChildStart::NotExecutable;
        case ENOEXEC:
        case ELIBBAD:
        case EISDIR: return ChildStart::NotAProgram;
        default: return ChildStart::Failed;
    }
}

ChildStart ChildStartFromReport(const void* bytes, size_t count) {
    if (count == 0) return ChildStart::Started;
    // A report cut short says nothing but that the start went wrong.
    if (count != sizeof(int)) return ChildStart::Failed;
    int error = 0;
    std::memcpy(&error, bytes, sizeof error);
    return ChildStartFromExecError(error);
}

bool ProcessStatShowsStopped(const std::string& statLine) {
    // "PID (NAME) STATE ...": the name may hold blanks and parentheses, the last ')' ends it.
    const std::string::size_type close = statLine.rfind(')');
    if (close == std::string::npos || close + 2 >= statLine.size()) return false;
    const char state = statLine[close + 2];
    return state == 'T' || state == 't';
}

ChildProgram::~ChildProgram() {
    if (m_pid > 0) kill(m_pid, SIGTERM);
    Forget();
}

ChildStart ChildProgram::Start(const std::vector<std::string>& argv, EndHandler onEnd) {
    if (m_pid > 0) return ChildStart::Busy;
    if (argv.empty()) return ChildStart::Missing;
    // Everything the child uses is made before the fork: it may not allocate.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return ChildStart::Failed;
    // The notes' pipe: the child reads it as its input; this end never blocks.
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return ChildStart::Failed;
    }
    fcntl(notes[1], F_SETFL, O_NONBLOCK);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const int error = ExecChild(parent, args[0], args.data(), notes[0]);
        while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {}
        _exit(127);
    }
    close(report[1]);
    close(notes[0]);
    if (pid < 0) {
        close(report[0]);
        close(notes[1]);
        return ChildStart::Failed;
    }
    const ChildStart started = ReadStartReport(report[0]);
    close(report[0]);
    if (started != ChildStart::Started) {
        close(notes[1]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return started;
    }
    m_pid = pid;
    m_notes = notes[1];
    m_onEnd = std::move(onEnd);
    m_watch = g_child_watch_add(pid, &ChildProgram::OnChildWatch, this);
    return ChildStart::Started;
}

void ChildProgram::OnChildWatch(int /*pid*/, int status, void* self) {
    auto* child = static_cast<ChildProgram*>(self);
    // The source ends with this call.
    child->m_watch = 0;
    ChildEnd end = ChildEnd::Exited;
    int code = 0;
    if (WIFSIGNALED(status)) {
        end = ChildEnd::Killed;
        code = WTERMSIG(status);
    } else {
        code = WEXITSTATUS(status);
    }
    // The handler may start the next run.
    EndHandler onEnd = std::move(child->m_onEnd);
    child->Forget();
    if (onEnd) onEnd(end, code);
}

bool ChildProgram::Stopped() const {
    if (m_pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string line;
    return std::getline(stat, line) && ProcessStatShowsStopped(line);
}

namespace {

// Writes `line` to the pipe `fd` (which never blocks) whole or not at all, as a line this short
// goes in one piece or not, without the SIGPIPE of a child that closed its end.
void WriteLineNow(int fd, const std::string& line) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    if (write(fd, line.data(), line.size()) < 0 && errno == EPIPE) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

void ChildProgram::AskToRaise(const std::string& note) {
    if (m_pid <= 0) return;
    if (m_notes >= 0) WriteLineNow(m_notes, note + "\n");
    kill(m_pid, SIGUSR1);
}

bool ChildProgram::EndWithin(std::chrono::milliseconds grace) {
    if (m_pid <= 0) return true;
    // From here this object reaps the child itself; the event loop will not report it.
    if (m_watch) g_source_remove(m_watch);
    m_watch = 0;
    const pid_t pid = m_pid;
    kill(pid, SIGTERM);
    // A stopped child would not see the signal until continued.
    kill(pid, SIGCONT);
    // Reaped already (by GLib, whose report was not yet dispatched) counts as ended.
    const auto reaped = [pid] {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        return got == pid || (got < 0 && errno == ECHILD);
    };
    const gint64 deadline = g_get_monotonic_time() + grace.count() * 1000;
    bool ended = reaped();
    while (!ended && g_get_monotonic_time() < deadline) {
        g_usleep(5000);
        ended = reaped();
    }
    if (!ended) {
        kill(pid, SIGKILL);
        // A kill takes effect at once, but a child in the kernel may take a moment to go.
        const gint64 killDeadline = g_get_monotonic_time() + 200 * 1000;
        while (!reaped() && g_get_monotonic_time() < killDeadline) g_usleep(2000);
    }
    m_onEnd = nullptr;
    Forget();
    return ended;
}

void ChildProgram::Forget() {
    if (m_watch) g_source_remove(m_watch);
    m_watch = 0;
    m_pid = 0;
    if (m_notes >= 0) close(m_notes);
    m_notes = -1;
}
