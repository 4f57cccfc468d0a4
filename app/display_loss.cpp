#include "app/display_loss.h"

#include <cstdlib>
#include <cstring>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <X11/Xlib.h>

namespace {

void (*lostHandler)() = nullptr;

// Xlib ends the process if this returns, and no X call may be made from here.
int OnIOError(Display*) {
    if (lostHandler) lostHandler();
    std::_Exit(0);
}

// GTK's Wayland backend has no hook for a lost compositor: it logs one of these messages in its
// own domain and calls _exit(1) straight after. The message is the last moment anything runs,
// on the thread of the event loop.
bool IsWaylandConnectionLoss(const gchar* message) {
    static const char* const kLoss[] = {
        "Lost connection to Wayland compositor",
        "Error reading events from display",
        "Error flushing display",
        "dispatching to Wayland display",
    };
    if (!message) return false;
    for (const char* loss : kLoss)
        if (std::strstr(message, loss)) return true;
    return false;
}

void OnGdkMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // The toolkit's own line still says why the program ends.
    g_log_default_handler(domain, level, message, nullptr);
    if (!IsWaylandConnectionLoss(message)) return;
    if (lostHandler) lostHandler();
    std::_Exit(0);
}

} // namespace

void CallOnDisplayLoss(void (*onLost)()) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    if (GDK_IS_X11_DISPLAY(display)) {
        lostHandler = onLost;
        XSetIOErrorHandler(OnIOError);
    } else if (GDK_IS_WAYLAND_DISPLAY(display)) {
        lostHandler = onLost;
        g_log_set_handler("Gdk", G_LOG_LEVEL_MESSAGE, OnGdkMessage, nullptr);
    }
}
