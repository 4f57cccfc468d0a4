#pragma once
// What every dialog of the program needs besides its contents: buttons that speak the
// program's language and a window that a tiling compositor floats at its own size.

class wxDialog;

// Gives the dialog's standard OK and Cancel buttons, where it has them, the program's catalog's
// words. Left to the toolkit they would be GTK's stock buttons, labelled in the session's language
// (or in English) whatever the language chosen in the program.
void LabelStandardButtons(wxDialog& dialog);

// Marks the dialog as a dialog for the window manager and fixes its size at the one it laid
// itself out at (minimum equal to maximum): sway, which tiles every other window, floats such a window at
// that size, as X11 window managers and KWin place it. Call once the contents are laid out and
// before the dialog is shown.
void FloatAtOwnSize(wxDialog& dialog);
