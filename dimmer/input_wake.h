#pragma once
// A call at the user's next keyboard or mouse input, so that the overlay goes at once. Armed only
// while the screen is dimmed: input while the screen is lit costs nothing.

#include <functional>
#include <memory>

class InputWake {
public:
    virtual ~InputWake() = default;
    // Calls `onInput` once, from the event loop, soon after the next input; the watch is then
    // spent and must be armed again for the input after. Arming again replaces the callback.
    // False when the desktop cannot report input this way (the dimmer then asks again itself).
    virtual bool Arm(std::function<void()> onInput) = 0;
    // Forgets the callback; no call follows.
    virtual void Disarm() = 0;
};

// The X server's IDLETIME counter (SYNC extension) on the toolkit's connection; a watch that
// never fires where there is no X server.
std::unique_ptr<InputWake> MakeX11InputWake();

// GNOME's idle monitor (a user-active watch over the session bus): it sees input to Wayland and
// X windows alike.
std::unique_ptr<InputWake> MakeMutterInputWake();
