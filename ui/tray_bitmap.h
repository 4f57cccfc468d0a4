#pragma once
// The tray icon image, a 64 x 64, 32-bit ICO compiled into the program.

#include <wx/bitmap.h>

// Decoded once, on first use; lives until the process ends.
const wxBitmap& GetTrayBitmap();
