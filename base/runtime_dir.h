#pragma once
// The user's private runtime folder, where the single-instance socket and lock live.

#include <wx/string.h>

// $XDG_RUNTIME_DIR when it is an absolute folder owned by this user that nobody else may
// enter; otherwise quietlight-<uid> in the user's cache folder ($XDG_CACHE_HOME or ~/.cache),
// created with mode 0700 when missing. Empty when no safe folder can be had (a link or someone
// else's folder in its place).
wxString PrivateRuntimeDir();

// Whether `path` is a real folder (not a symbolic link) owned by `uid` with no access for the
// group or others.
bool IsPrivateFolder(const wxString& path, unsigned uid);
