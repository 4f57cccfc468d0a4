#pragma once
// Bringing a window forward on Wayland (xdg-activation-v1). A compositor activates a window only
// when asked with a token it gave out, so the program the user asked (the resident one, from its
// menu) gets a token and hands it to the program whose window is to come forward (the help
// viewer), which asks with it. On X11 none of this applies: a window raises itself.

#include <string>

class wxTopLevelWindow;

// A new activation token from the compositor of the toolkit's Wayland display; empty on X11,
// where the compositor offers no activation, or when no token came within a bound.
std::string NewActivationToken();

// Asks the compositor to activate `window` with `token`. False when there is nothing to ask
// (not Wayland, no activation offered, an empty token, no surface yet): raise it as on X11.
bool ActivateWithToken(wxTopLevelWindow& window, const std::string& token);
