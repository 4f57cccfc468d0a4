#pragma once
// The update check, from the fetch of the update document to the user's choice carried out.

// Who asked for the check.
enum class UpdateCheckKind {
    AtStartup,  // quiet: only an offer is shown, and not of a version the installer refused
    OnRequest,  // the user's own check: every outcome is reported
};

// What the program does once the check is over.
enum class AfterUpdateCheck {
    KeepRunning,  // nothing newer, the offer declined, or a failure already reported
    Quit,         // an installer was started: it replaces the program, which must end
};

struct Settings;

// `settings` give the display language; "don't ask again" turns their start-up check off and
// saves them.
AfterUpdateCheck CheckForUpdate(UpdateCheckKind kind, Settings& settings);
