#pragma once
// The overlay as a toolkit frame: borderless, black, translucent, always on top, with a blank
// pointer, telling the input that reaches it. The X11 and the layer-shell placements each put it
// over its monitor in their own way, given as three functions.

#include <memory>
#include <wx/frame.h>

#include "dimmer/monitor_overlay.h"

struct FramePlacing {
    // Once, after the frame is created and before it is first shown.
    void (*prepare)(wxFrame& frame);
    // Shows the hidden frame over monitor `index`, whose area is `area`.
    void (*show)(wxFrame& frame, int index, const wxRect& area);
    // Moves the shown frame to monitor `index`.
    void (*move)(wxFrame& frame, int index, const wxRect& area);
};

// `placing` outlives the overlay.
std::unique_ptr<MonitorOverlay> MakeFrameOverlay(const FramePlacing& placing,
                                                 OverlayInputHandler onInput);
