#pragma once
// Keeps an overlay window above every other window of the X display, as a screen locker keeps
// its own: a window manager restacks only the windows it manages, and may well put a focused
// full-screen window, or a dialog, above an "always on top" one; an override-redirect window
// it leaves alone, and one raised again whenever something else is mapped or stacked stays on
// top. This program's own popups (the tray menu, tooltips) are put back above it, so that they
// stay usable over a dimmed screen.

#include <gtk/gtk.h>

// From now on, while `window` (a realized override-redirect toplevel) is mapped: raised when it
// is mapped and again after each change of the stacking of the root window's children. The root
// window is watched only while an overlay is mapped, so that nothing here wakes while the
// screen is lit.
void KeepAboveAll(GtkWidget* window);
