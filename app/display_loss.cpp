#include "app/display_loss.h"

#include <cstdlib>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace {

void (*lostHandler)() = nullptr;

// Xlib ends the process if this returns, and no X call may be made from here.
int OnIOError(Display*) {
    if (lostHandler) lostHandler();
    std::_Exit(0);
}

} // namespace

void CallOnDisplayLoss(void (*onLost)()) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    lostHandler = onLost;
    XSetIOErrorHandler(OnIOError);
}
