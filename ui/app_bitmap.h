#pragma once
// The application bitmap, a 64 x 64 RGBA PNG compiled into the program.

#include <wx/bitmap.h>

// Decoded once, on first use; lives until the process ends.
const wxBitmap& GetAppBitmap();

// A heap copy of the application bitmap, set during start-up and never freed; null before.
extern wxBitmap* appBitmap;
