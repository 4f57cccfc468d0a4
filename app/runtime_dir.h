#pragma once
// The user's private runtime folder, where the single-instance socket and lock live.

#include <wx/string.h>

// $XDG_RUNTIME_DIR when it is an absolute folder owned by this user that nobody else may
// enter; otherwise <temp>/quietlight-<uid>, created with mode 0700 when missing. Empty when no
// safe folder can be had (for instance another user already owns the fallback name).
wxString PrivateRuntimeDir();

// Whether `path` is a real folder (not a symbolic link) owned by `uid` with no access for the
// group or others.
bool IsPrivateFolder(const wxString& path, unsigned uid);
