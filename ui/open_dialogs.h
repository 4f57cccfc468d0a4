#pragma once
// Quit while dialogs are open. A modal dialog runs a loop of its own, nested in the loop that
// was running when it opened (the main one, or another dialog's): the program can end only once
// every one of those loops has returned. The toolkit ends a dialog's loop only while that loop is
// the innermost one, so Quit ends the dialogs one at a time, innermost first, each as if
// cancelled, and then lets the main loop end the program.

#include <functional>

// Follows the program's modal dialogs (the toolkit's and GTK's message boxes) as they open and
// close, innermost last. Call once at start-up, before any dialog can open.
void WatchOpenDialogs();

// Ends every open dialog with Cancel, innermost first, and marks the program as quitting: a
// dialog about to open (a prompt coming back after its error box) does not. Then runs `quit`
// from the main loop, once every nested loop has returned; at once when no dialog was open.
void QuitOnceDialogsEnd(std::function<void()> quit);

// True while one of those dialogs is open.
bool AnyDialogOpen();

// True once QuitOnceDialogsEnd was called.
bool QuitUnderway();
