#pragma once
// The calls of the layer-shell library that the overlays make, in a module of their own
// (quietlight-layer-shell.so, beside the helper programs) that alone links the library. The
// program loads it only in a Wayland session whose compositor offers the protocol: an X11
// session never maps the library, nor pays for loading it at every start.

#include <gtk/gtk.h>

// A package upgrade may replace the module under a running program of the previous version
// that loads it later: the table only grows at its end, and no entry changes its meaning.
struct LayerShellCalls {
    // Whether the library can make layer-shell surfaces on the toolkit's display.
    gboolean (*supported)();
    // Makes `window` (not yet shown) a surface of the overlay layer, over the whole output.
    void (*prepare)(GtkWindow* window);
    // Puts the surface on `monitor` (mapped again there when it is shown).
    void (*setMonitor)(GtkWindow* window, GdkMonitor* monitor);
};

// The module's one entry, looked up by this name.
#define QUIETLIGHT_LAYER_SHELL_ENTRY "QuietlightLayerShellCalls"
extern "C" const LayerShellCalls* QuietlightLayerShellCalls();

// The module's file name, found as the helper programs are.
constexpr const char* kLayerShellModuleName = "quietlight-layer-shell.so";

// The module's calls, loaded at the first call; null when it cannot be loaded (said once on
// stderr, with the reason).
const LayerShellCalls* LayerShell();
