/*
 * Wraps the embedded icon bytes in a stream, decodes that into an image and turns the image into a
 * bitmap.
 */
#include "ui/tray_bitmap.h"

#include <cstddef>
#include <wx/image.h>
#include <wx/mstream.h>

extern const unsigned char trayIconIco[];
extern const std::size_t trayIconIco_size;

const wxBitmap& GetTrayBitmap() {
    static wxMemoryInputStream stream(trayIconIco, trayIconIco_size);
    static wxImage image(stream, wxBITMAP_TYPE_ICO, -1);
    static wxBitmap bitmap(image, -1, 1.0);
    return bitmap;
}
