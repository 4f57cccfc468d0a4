#pragma once
// The update, run as a program of its own (quietlight-update): started for the start-up check
// or on the user's request, one run at a time, its outcome handed back. The resident program
// itself loads nothing of the update.

#include <chrono>
#include <functional>
#include <sys/types.h>

#include "base/child_program.h"
#include "base/config_paths.h"
#include "base/settings.h"

class UpdateRunner {
public:
    enum class Kind { AtStartup, OnRequest };
    // Called from the event loop once a run is over: true when an installer was started (it
    // replaces the program, which must end).
    using Then = std::function<void(bool installerStarted)>;

    // `settings` give the language of the run, and take the start-up check's setting as the
    // update program left it in the file.
    UpdateRunner(const ConfigPaths& paths, Settings& settings)
        : m_paths(paths), m_settings(settings) {}

    // Starts a run. False when one is under way (its window is brought forward instead, or the
    // user is told it does not answer) or the program could not be started (the user is told
    // when it was asked for); `then` is not called then.
    bool Run(Kind kind, Then then);
    // For the end of the program or of the session: the run under way ends within a second (the
    // update program removes its partial files; what one that had to be killed left is removed
    // here), and the setting it may have written is taken.
    void End();

private:
    void OnEnd(ChildEnd end, int code, const Then& then);
    void TakeStartupCheckFromFile();

    const ConfigPaths& m_paths;
    Settings& m_settings;
    ChildProgram m_child;
    // The run under way, or the last one.
    pid_t m_runPid = 0;
};
