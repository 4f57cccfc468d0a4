#pragma once
// A session can also end by closing the X display under the program. The toolkit then ends the
// process at once; this lets the program write its preferences first.

// Installs `onLost` to run when the connection to the X display breaks; the process ends right
// after it returns. Does nothing when the toolkit is not on X11.
void CallOnDisplayLoss(void (*onLost)());
