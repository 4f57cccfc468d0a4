#pragma once
// A session can also end by taking the display away under the program: the X display closed, or
// the Wayland compositor stopped or killed. The toolkit then ends the process at once; this lets
// the program write its preferences first.

// Installs `onLost` to run when the connection to the display (X11 or Wayland) breaks; the
// process ends with status 0 right after it returns.
void CallOnDisplayLoss(void (*onLost)());
