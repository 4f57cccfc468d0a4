#pragma once
// How an overlay frame is put over one monitor: full-screen X11 windows, or layer-shell
// surfaces on Wayland compositors that offer them. The frame is created by the caller in two
// steps (`new wxFrame()` then `Create`), and `prepare` runs before it is first shown.

#include <wx/frame.h>
#include <wx/gdicmn.h>

struct OverlayPlacement {
    // Once, after Create and before the first Show.
    void (*prepare)(wxFrame& overlay);
    // Shows the hidden overlay over monitor `index` (the toolkit's order), whose area is `area`.
    void (*show)(wxFrame& overlay, int index, const wxRect& area);
    // Moves the shown overlay to monitor `index`.
    void (*move)(wxFrame& overlay, int index, const wxRect& area);
};

const OverlayPlacement& X11OverlayPlacement();
const OverlayPlacement& LayerShellOverlayPlacement();
