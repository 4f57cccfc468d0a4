#pragma once
// A helper program run beside this one: started, watched, raised and ended without ever
// blocking the event loop for longer than a bound. One run at a time.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GSubprocess GSubprocess;
typedef struct _GCancellable GCancellable;

// How a run of the child ended.
enum class ChildEnd {
    Exited,      // it returned; the code is its exit status
    Killed,      // a signal ended it; the code is the signal's number
    NotStarted,  // it never ran (Start returned false); never passed to onEnd
};

class ChildProgram {
public:
    using EndHandler = std::function<void(ChildEnd end, int code)>;

    ChildProgram() = default;
    // A child still running is asked to end (SIGTERM) and left to do so on its own.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts argv[0] (a full path) with the arguments after it; it inherits the standard output
    // and error and the environment, and reads AskToRaise's notes on its standard input. `onEnd` is called from the event loop once the child has ended. False,
    // and onEnd never called, when a run is under way or the program could not be started.
    bool Start(const std::vector<std::string>& argv, EndHandler onEnd);
    // Started and its end not yet reported.
    bool Running() const { return m_process != nullptr; }
    // Asks the child to bring its window forward (SIGUSR1), `note` first written on its standard
    // input as one line (a Wayland activation token, or nothing). The pipe never holds up this
    // program: a note that does not fit is left out.
    void AskToRaise(const std::string& note = {});
    // Asks the child to end (SIGTERM), waits up to `grace` for it, then kills it (SIGKILL). For
    // the end of the session, when the event loop will not run again: onEnd is not called.
    void EndWithin(std::chrono::milliseconds grace);

private:
    static void OnWaited(GObject* source, GAsyncResult* result, void* self);
    void Forget();

    GSubprocess* m_process = nullptr;
    GCancellable* m_cancel = nullptr;
    EndHandler m_onEnd;
};
