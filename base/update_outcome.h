#pragma once
// How a run of the update program ended, as its exit status: the update program says it, the
// resident program acts on it. Statuses no toolkit or shell gives (0 aside), so that a failure
// to start the toolkit (1) or a crash reads as none of them.
//
// A contract between versions: a package upgrade replaces the update program under a running
// resident of the previous version, which then starts the new one. So the arguments below and
// these statuses keep their meaning from one version to the next; a new one may be added (an
// older resident reports a status it does not know on stderr and goes on), none is changed or
// reused.

enum class UpdateOutcome : int {
    Done = 0,               // nothing newer, the offer declined, the web page opened, or a
                            // failure the user was told about: the resident goes on
    InstallerStarted = 40,  // the installer runs and replaces the program: the resident ends
    StartupCheckOff = 41,   // "Don't ask again", already written to the settings file
    SessionEnded = 42,      // a session-end signal ended it; its partial files are removed
    BadArguments = 43,      // not started as the resident starts it
};

// The outcome an exit status stands for; false for a status that is none of them.
inline bool UpdateOutcomeFromStatus(int status, UpdateOutcome& outcome) {
    switch (status) {
        case static_cast<int>(UpdateOutcome::Done):
        case static_cast<int>(UpdateOutcome::InstallerStarted):
        case static_cast<int>(UpdateOutcome::StartupCheckOff):
        case static_cast<int>(UpdateOutcome::SessionEnded):
        case static_cast<int>(UpdateOutcome::BadArguments):
            outcome = static_cast<UpdateOutcome>(status);
            return true;
        default: return false;
    }
}

// The update program's arguments: the kind of check, then the display language (as stored in
// the settings: 79 French, else English).
constexpr const char kUpdateProgramName[] = "quietlight-update";
constexpr const char kUpdateAtStartupArg[] = "--at-startup";
constexpr const char kUpdateOnRequestArg[] = "--on-request";
constexpr const char kUpdateLanguageArg[] = "--language=";
