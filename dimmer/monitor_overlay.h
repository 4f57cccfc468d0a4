#pragma once
// One monitor's overlay: black at an opacity over the whole monitor, above every window, taking
// the pointer and the keys that reach it. Made by the session's overlay placement
// (dimmer/overlay_placement.h); the dimmer's overlays own one per monitor, all alike.

#include <functional>
#include <memory>
#include <wx/gdicmn.h>

// Called from the event loop when a key, a button, the wheel or the pointer reaches an overlay.
using OverlayInputHandler = std::function<void()>;

class MonitorOverlay {
public:
    virtual ~MonitorOverlay() = default;
    // Shows the hidden overlay over monitor `index` (the toolkit's order), whose area is `area`,
    // at `opacity` (0 clear to 255 black).
    virtual void Show(int index, const wxRect& area, int opacity) = 0;
    // Moves the shown overlay to monitor `index`, whose area is now `area`.
    virtual void Move(int index, const wxRect& area) = 0;
    // A new opacity, shown or hidden; while shown, on the screen by the compositor's next frame.
    virtual void SetOpacity(int opacity) = 0;
    // Above every other window again.
    virtual void Raise() = 0;
    // Hidden at once (the caller flushes the display).
    virtual void Hide() = 0;
};
