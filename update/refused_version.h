#pragma once
// The version that this machine's installer last refused: the same or a newer version was
// installed, or it failed before the new version ran. The installer writes the record, the
// start-up check reads it: the old version, started again after the refusal, must not offer
// the same version at once, which would let the user loop through Install, refused, restart.

#include <wx/string.h>

// The record's name in the installer's state folder.
inline constexpr char kRefusedVersionFile[] = "refused-version";
// The environment variable through which the program tells the installer which version it
// offered: the one the installer records, whatever version the installer itself holds.
inline constexpr char kOfferedVersionVariable[] = "QL_OFFERED_VERSION";
// A version is a short line; a longer record is damaged.
inline constexpr size_t kMaxRefusedVersionBytes = 256;

// $XDG_STATE_HOME/quietlight/refused-version (or under ~/.local/state), where the installer
// keeps it.
wxString RefusedVersionPath();

// The version recorded at `path`, one line of text; empty when there is none. A record that
// cannot be read or is damaged (not a file, empty, over kMaxRefusedVersionBytes, more than one
// line, control characters, not UTF-8) costs one line on stderr and counts as none.
wxString ReadRefusedVersion(const wxString& path);
