/*
 * Turns the embedded PNG bytes into one shared bitmap through three function-local statics, each
 * built from the one before.
 */
#include "ui/app_bitmap.h"

#include <cstddef>
#include <wx/image.h>
#include <wx/mstream.h>

extern const unsigned char appBitmapPng[];
extern const std::size_t appBitmapPng_size;

wxBitmap* appBitmap = nullptr;

const wxBitmap& GetAppBitmap() {
    static wxMemoryInputStream stream(appBitmapPng, appBitmapPng_size);
    static wxImage image(stream, wxBITMAP_TYPE_PNG, -1);
    static wxBitmap bitmap(image, -1, 1.0);
    return bitmap;
}
