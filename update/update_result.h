#pragma once
// What a job of the update run tells the run: the check, the offer, the download and the
// installer's start each end with one of these, and the run ends with the last one. Every
// failure among them was already reported to the user when the user asked.

enum class UpdateResult {
    // The check of the update document.
    Unreadable,     // not fetched, cut short, too large, or not an update document
    NothingNewer,   // no version newer than the running one
    NewerVersions,  // the document lists newer versions: they are offered
    // The offer.
    RefusedBefore,  // at start-up, the newest is the version this machine's installer refused
    Later,          // the offer closed ("Later", "Cancel", the window's close box, Escape)
    Install,        // "Install update"
    GoToWebsite,    // "Go to website"
    DontAskAgain,   // "Don't ask again": no more checks at start-up
    // The download of the installer.
    Cancelled,      // the user cancelled it, or the session ended during it
    NotDownloaded,
    NotVerified,    // not the maker's file: removed, never run
    Downloaded,     // verified, and made executable for its owner alone
    // The start of the installer.
    NotStarted,
    InstallerStarted,  // the installer runs; it replaces the program, which must end
};
