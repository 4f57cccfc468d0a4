#pragma once
// Quit while a dialog is open. A modal dialog runs a loop of its own, nested in the main one:
// the program can end only once that loop has returned, so Quit first ends the dialogs, as if
// cancelled, and then lets the main loop end the program.

#include <functional>

// Ends every dialog of the program that is running its own loop (the toolkit's modal dialogs
// and GTK's message boxes) with Cancel, and marks the program as quitting, so that a dialog
// about to come back (a prompt after its error box) does not. Then runs `quit` from the main
// loop, once every nested loop has returned; at once when no dialog was open.
void QuitOnceDialogsEnd(std::function<void()> quit);

// True once QuitOnceDialogsEnd was called.
bool QuitUnderway();
