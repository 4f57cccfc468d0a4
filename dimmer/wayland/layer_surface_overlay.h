#pragma once
// A monitor's overlay as the layer-shell module's own surface (a 1×1 buffer per opacity scaled
// to the output), for compositors that offer the viewporter: a fade step costs a few bytes
// where a window would be painted whole.

#include <memory>

#include "dimmer/monitor_overlay.h"

// Whether the module can make these overlays on this display (the module is loaded).
bool LayerSurfaceOverlaysUsable();
// A hidden overlay whose input calls `onInput`; only where LayerSurfaceOverlaysUsable().
std::unique_ptr<MonitorOverlay> MakeLayerSurfaceOverlay(OverlayInputHandler onInput);
