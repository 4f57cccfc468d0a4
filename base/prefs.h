#pragma once
// The program's preferences: one process-wide value per key under "NPrefs/", read from the
// configuration store once at start-up and written back after every change.

#include <wx/string.h>

extern int systeme_unites;
extern wxChar decimal_separator;
extern wxChar date_separator;
extern int frame_x;
extern int frame_y;
extern int frame_width;
extern int frame_height;
extern bool frame_maximized;
extern int lang_affichage;   // toolkit language code as stored: 0 system, 57 English, 79 French
extern bool confirm_close;
extern bool objets_serie;
extern bool auto_update;     // check for an update at start-up
extern wxString recent_files[8];
extern int custom_colors[10];
extern wxString app_strings[10];
extern int app_ints[10];     // [0] dim delay in seconds, [1] overlay opacity 0-255

// Reads every preference from the installed store; false, with nothing read, when none is installed.
bool LoadPrefs();
// Writes all 50 entries into the installed store; false, with nothing written, when none is installed.
bool SavePrefs();

// Strict number parsing used for every integer and boolean entry: the whole text must be a
// decimal number that fits in 32 bits (surrounding blanks allowed). False leaves `value` alone.
bool ParsePrefInt(const wxString& text, int& value);
