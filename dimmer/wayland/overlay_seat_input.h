#pragma once
// The pointer and the keyboard of every seat, as this module's own objects: the toolkit ignores
// input on surfaces it did not make, so the overlays' surfaces take theirs here. The pointer is
// hidden over an overlay, and a key, a button, the wheel or a motion on one calls its handler.

#include <wayland-client.h>

using OverlayInputCall = void (*)(void* data);

// Follows `seat`'s pointer and keyboard from now on (called as the seat is bound).
void FollowSeat(wl_seat* seat);
// Input on `surface` calls `call(data)` until UnwatchInput(surface).
void WatchInput(wl_surface* surface, OverlayInputCall call, void* data);
// Before `surface` is destroyed.
void UnwatchInput(wl_surface* surface);
