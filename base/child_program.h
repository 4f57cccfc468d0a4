#pragma once
// A helper program run beside this one: started, watched, raised and ended without ever
// blocking the event loop for longer than a bound. One run at a time. The child ends with this
// program, however this program ends: it is sent SIGTERM when its parent goes.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// How a run of the child ended.
enum class ChildEnd {
    Exited,      // it returned; the code is its exit status
    Killed,      // a signal ended it; the code is the signal's number
};

// How a start went. Only an executable file is run: a file the system cannot execute is never
// handed to a shell instead.
enum class ChildStart {
    Started,
    Busy,           // a run is under way
    Missing,        // no file at the path (or a folder on the way is missing)
    NotExecutable,  // the file may not be executed (its mode, or a noexec mount)
    NotAProgram,    // not a format the system runs: a damaged or truncated file
    Failed,         // the system could not start it (out of processes or memory)
};

// What the child reports through its close-on-exec pipe when the exec failed: the errno. Pure,
// for tests: `bytes` is what was read before the pipe closed (none: the exec succeeded).
ChildStart ChildStartFromReport(const void* bytes, size_t count);
// The outcome for an exec that failed with `error`.
ChildStart ChildStartFromExecError(int error);

// Whether a line of /proc/PID/stat shows the process stopped (by a signal or a tracer).
bool ProcessStatShowsStopped(const std::string& statLine);

class ChildProgram {
public:
    using EndHandler = std::function<void(ChildEnd end, int code)>;

    ChildProgram() = default;
    // A child still running is asked to end (SIGTERM) and left to do so on its own.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts argv[0] (a full path) with the arguments after it; it inherits the standard output
    // and error and the environment, nothing else of this program's files, and default signal
    // handling. Its standard input is a pipe that carries AskToRaise's notes.
    // `onEnd` is called from the event loop once the child has ended; never when the start
    // failed.
    ChildStart Start(const std::vector<std::string>& argv, EndHandler onEnd);
    // Started and its end not yet reported.
    bool Running() const { return m_pid > 0; }
    // The running child's process id; 0 when none runs.
    pid_t Pid() const { return m_pid; }
    // Running, but stopped (SIGSTOP, or a tracer): it answers nothing until continued.
    bool Stopped() const;
    // Asks the child to bring its window forward (SIGUSR1), `note` first written on its standard
    // input as one line (a Wayland activation token, or nothing). The pipe never holds up this
    // program: a note that does not fit is left out.
    void AskToRaise(const std::string& note = {});
    // Asks the child to end (SIGTERM, and SIGCONT should it be stopped), waits up to `grace` for
    // it, then kills it (SIGKILL). For the end of the session, when the event loop will not run
    // again: onEnd is not called. True when it ended by itself within the grace.
    bool EndWithin(std::chrono::milliseconds grace);

private:
    static void OnChildWatch(int pid, int status, void* self);
    void Forget();

    pid_t m_pid = 0;
    unsigned m_watch = 0;
    // This program's end of the child's standard input; -1 when none runs.
    int m_notes = -1;
    EndHandler m_onEnd;
};
