#pragma once
// How an overlay is put over one monitor: full-screen X11 windows, or layer-shell surfaces on
// Wayland compositors that offer them; a named table of functions per placement, each making the
// overlays of its kind.

#include <memory>

#include "dimmer/monitor_overlay.h"
#include "dimmer/session_backend.h"

struct OverlayPlacement {
    // As the describing line names it ("X11 windows").
    const char* name;
    // Whether it can dim `session`.
    bool (*serves)(const OpenedSession& session);
    // A hidden overlay for one monitor, telling `onInput` of the input that reaches it.
    std::unique_ptr<MonitorOverlay> (*make)(OverlayInputHandler onInput);
};

// The placements, one file each; the order they are tried in is in session_backend.cpp.
const OverlayPlacement& X11OverlayPlacement();
const OverlayPlacement& LayerShellOverlayPlacement();
// Where neither serves: nothing dims, and it makes nothing.
const OverlayPlacement& NoOverlayPlacement();
