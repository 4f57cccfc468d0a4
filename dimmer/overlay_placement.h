#pragma once
// How an overlay frame is put over one monitor: full-screen X11 windows, or layer-shell
// surfaces on Wayland compositors that offer them; a named table of functions per placement.
// The frame is created by the caller in two steps (`new wxFrame()` then `Create`), and
// `prepare` runs before it is first shown.

#include <wx/frame.h>
#include <wx/gdicmn.h>

#include "dimmer/session_backend.h"

struct OverlayPlacement {
    // As the describing line names it ("X11 windows").
    const char* name;
    // Whether it can dim `session`.
    bool (*serves)(const OpenedSession& session);
    // Once, after Create and before the first Show.
    void (*prepare)(wxFrame& overlay);
    // Shows the hidden overlay over monitor `index` (the toolkit's order), whose area is `area`.
    void (*show)(wxFrame& overlay, int index, const wxRect& area);
    // Moves the shown overlay to monitor `index`.
    void (*move)(wxFrame& overlay, int index, const wxRect& area);
};

// The placements, one file each; the order they are tried in is in session_backend.cpp.
const OverlayPlacement& X11OverlayPlacement();
const OverlayPlacement& LayerShellOverlayPlacement();
// Where neither serves: nothing dims, and its functions are null.
const OverlayPlacement& NoOverlayPlacement();
