#pragma once
// The calls of the layer-shell library that the overlays make, in a module of their own
// (quietlight-layer-shell.so, beside the helper programs) that alone links the library. The
// program loads it only in a Wayland session whose compositor offers the protocol: an X11
// session never maps the library, nor pays for loading it at every start.

#include <gtk/gtk.h>

// One monitor's overlay as the module's own surface (dimmer/wayland/raw_overlay_surface.h).
class RawOverlaySurface;

// A package upgrade may replace the module under a running program of the previous version
// that loads it later: the table only grows at its end, and no entry changes its meaning.
struct LayerShellCalls {
    // Whether the library can make layer-shell surfaces on the toolkit's display.
    gboolean (*supported)();
    // Makes `window` (not yet shown) a surface of the overlay layer, over the whole output.
    void (*prepare)(GtkWindow* window);
    // Puts the surface on `monitor` (mapped again there when it is shown).
    void (*setMonitor)(GtkWindow* window, GdkMonitor* monitor);

    // The module's own overlay surfaces: a 1×1 buffer per opacity scaled to the output, which
    // costs a few bytes per step of a fade where a window would be painted whole.
    // Whether they can be made: the compositor offers the layer shell, the viewporter, and
    // single-pixel or shared-memory buffers. Binds them at the first call.
    gboolean (*rawSupported)();
    // A hidden overlay; input on it calls `onInput(data)`.
    RawOverlaySurface* (*rawCreate)(void (*onInput)(void* data), void* data);
    // Shows it (or moves it) on `monitor`, whose size is `width`×`height`, at `opacity`.
    void (*rawShow)(RawOverlaySurface* overlay, GdkMonitor* monitor, int width, int height,
                    int opacity);
    // On the screen by the compositor's next frame.
    void (*rawSetOpacity)(RawOverlaySurface* overlay, int opacity);
    // Off the screen at once (the display is flushed).
    void (*rawHide)(RawOverlaySurface* overlay);
    void (*rawDestroy)(RawOverlaySurface* overlay);
};

// The module's one entry, looked up by this name.
#define QUIETLIGHT_LAYER_SHELL_ENTRY "QuietlightLayerShellCalls"
extern "C" const LayerShellCalls* QuietlightLayerShellCalls();

// The module's file name, found as the helper programs are.
constexpr const char* kLayerShellModuleName = "quietlight-layer-shell.so";

// The module's calls, loaded at the first call; null when it cannot be loaded (said once on
// stderr, with the reason).
const LayerShellCalls* LayerShell();
