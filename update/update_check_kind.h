#pragma once
// Who asked for an update check: it decides what the check tells the user.

enum class UpdateCheckKind {
    AtStartup,  // quiet: only an offer is shown, and not of a version the installer refused
    OnRequest,  // the user's own check: every outcome is reported
};
