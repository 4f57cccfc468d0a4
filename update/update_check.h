#pragma once
// The update check, from the fetch of the update document to the user's choice carried out.

// Who asked for the check.
enum class UpdateCheckKind {
    AtStartup,  // quiet: only an offer is shown, and not of a version the installer refused
    OnRequest,  // the user's own check: every outcome is reported
};

// How the check ended.
enum class UpdateResult {
    KeepRunning,       // nothing newer, the offer declined, or a failure already reported
    InstallerStarted,  // an installer was started: it replaces the program, which must end
    StartupCheckOff,   // "Don't ask again": the start-up check must be turned off
};

// `language` (as stored in the settings) chooses the release notes and the web page.
UpdateResult CheckForUpdate(UpdateCheckKind kind, int language);
