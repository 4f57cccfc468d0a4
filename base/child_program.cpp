#include "base/child_program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixoutputstream.h>
#include <pthread.h>
#include <unistd.h>

ChildProgram::~ChildProgram() {
    if (m_process) g_subprocess_send_signal(m_process, SIGTERM);
    Forget();
}

bool ChildProgram::Start(const std::vector<std::string>& argv, EndHandler onEnd) {
    if (m_process || argv.empty()) return false;
    std::vector<const char*> args;
    for (const std::string& arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDIN_PIPE, &error);
    if (!process) {
        std::fprintf(stderr, "quietlight: cannot start %s: %s\n", argv[0].c_str(),
                     error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    m_process = process;
    m_cancel = g_cancellable_new();
    m_onEnd = std::move(onEnd);
    g_subprocess_wait_async(m_process, m_cancel, &ChildProgram::OnWaited, this);
    return true;
}

void ChildProgram::OnWaited(GObject* source, GAsyncResult* result, void* self) {
    GError* error = nullptr;
    const bool waited = g_subprocess_wait_finish(G_SUBPROCESS(source), result, &error);
    // Cancelled: the object that asked may be gone, so nothing of it is touched.
    if (!waited && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_clear_error(&error);
        return;
    }
    g_clear_error(&error);
    auto* child = static_cast<ChildProgram*>(self);
    GSubprocess* process = G_SUBPROCESS(source);
    ChildEnd end = ChildEnd::Exited;
    int code = 0;
    if (g_subprocess_get_if_signaled(process)) {
        end = ChildEnd::Killed;
        code = g_subprocess_get_term_sig(process);
    } else {
        code = g_subprocess_get_exit_status(process);
    }
    // The handler may start the next run.
    EndHandler onEnd = std::move(child->m_onEnd);
    child->Forget();
    if (onEnd) onEnd(end, code);
}

namespace {

// Writes `line` to the pipe `fd` whole or not at all (a line this short goes in one piece or
// not), without waiting, and without the SIGPIPE of a child that closed its end.
void WriteLineNow(int fd, const std::string& line) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (write(fd, line.data(), line.size()) < 0 && errno == EPIPE) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

void ChildProgram::AskToRaise(const std::string& note) {
    if (!m_process) return;
    GOutputStream* input = g_subprocess_get_stdin_pipe(m_process);
    if (input && G_IS_UNIX_OUTPUT_STREAM(input))
        WriteLineNow(g_unix_output_stream_get_fd(G_UNIX_OUTPUT_STREAM(input)), note + "\n");
    g_subprocess_send_signal(m_process, SIGUSR1);
}

void ChildProgram::EndWithin(std::chrono::milliseconds grace) {
    if (!m_process) return;
    g_subprocess_send_signal(m_process, SIGTERM);
    // GLib reaps the child on its own worker thread, so its end shows here without the event
    // loop running.
    const gint64 deadline = g_get_monotonic_time() + grace.count() * 1000;
    while (g_subprocess_get_identifier(m_process) && g_get_monotonic_time() < deadline)
        g_usleep(5000);
    if (g_subprocess_get_identifier(m_process)) g_subprocess_force_exit(m_process);
    m_onEnd = nullptr;
    Forget();
}

void ChildProgram::Forget() {
    if (m_cancel) {
        g_cancellable_cancel(m_cancel);
        g_object_unref(m_cancel);
        m_cancel = nullptr;
    }
    if (m_process) {
        g_object_unref(m_process);
        m_process = nullptr;
    }
}
