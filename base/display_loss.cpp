#include "base/display_loss.h"

#include <cstdlib>
#include <cstring>
#include <string>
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
bool IsWaylandConnectionLoss(const std::string& domain, const std::string& message) {
    static const char* const kLoss[] = {
        "Lost connection to Wayland compositor",
        "Error reading events from display",
        "Error flushing display",
        "dispatching to Wayland display",
    };
    if (domain != "Gdk") return false;
    for (const char* loss : kLoss)
        if (message.find(loss) != std::string::npos) return true;
    return false;
}

std::string FieldText(const GLogField& field) {
    const auto* text = static_cast<const char*>(field.value);
    if (!text) return {};
    return field.length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(field.length));
}

// GTK logs structured messages, which reach only the process's one log writer (a handler set for
// a domain never sees them). A process may set its writer once: nothing else here sets one (the
// toolkit would only if asked to filter GTK's diagnostics, which this program never does).
GLogWriterOutput WriteLog(GLogLevelFlags level, const GLogField* fields, gsize count,
                          gpointer data) {
    // The toolkit's own line still says why the program ends.
    const GLogWriterOutput written = g_log_writer_default(level, fields, count, data);
    std::string domain, message;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = FieldText(fields[i]);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = FieldText(fields[i]);
    }
    if (!IsWaylandConnectionLoss(domain, message)) return written;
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
        g_log_set_writer_func(WriteLog, nullptr, nullptr);
    }
}
