/*
 * Gets and uses activation tokens over the toolkit's own Wayland connection. Both entry points
 * build a short-lived Activation, which binds the compositor's global on a private event queue,
 * and give up when there is none. Listeners set a flag that DispatchUntil watches, so a call can
 * wait for its answer without running the toolkit's handlers in the middle.
 */
#include "ui/wayland_activation.h"

#include <cstring>
#include <gdk/gdkwayland.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <wayland-client.h>
#include <wx/toplevel.h>

#include "xdg-activation-v1-client-protocol.h"

namespace {

// The compositor answers at once; a hung one costs the menu this much at most.
constexpr int kAnswerWithinMs = 500;

wl_display* ToolkitWaylandDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    return gdk_wayland_display_get_wl_display(display);
}

// Dispatches `queue` until `done` is set; false when the bound passed first or the connection
// failed. Only this queue's events are dispatched: none of the toolkit's.
bool DispatchUntil(wl_display* display, wl_event_queue* queue, const bool& done) {
    // Microseconds: 500 ms becomes 500000. The deadline is fixed once, so repeated wake-ups cannot
    // stretch the wait.
    const gint64 deadline = g_get_monotonic_time() + gint64{kAnswerWithinMs} * 1000;
    while (!done) {
        // Non-zero means events are already queued here; they must be dispatched before a read can
        // be prepared, and may themselves set `done`.
        if (wl_display_prepare_read_queue(display, queue) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
            continue;
        }
        // Requests sit in the client's buffer until flushed; unsent, they would get no answer and
        // poll would wait in vain.
        wl_display_flush(display);
        const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        // A prepared read must be either performed or cancelled, or other readers of the
        // connection would block. After a signal interrupts poll, the loop retries with the time
        // that remains: 200 ms in, about 300.
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
            wl_display_cancel_read(display);
            if (left <= 0) return false;
            continue;
        }
        if (wl_display_read_events(display) < 0) return false;
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
    }
    return true;
}

// The compositor's activation global, bound on a queue of this file's own (null when none).
class Activation {
public:
    explicit Activation(wl_display* display) : m_display(display) {
        m_queue = wl_display_create_queue(display);
        // Objects created through the wrapper start out on its queue. Moving the registry there
        // after creating it would leave a gap in which its events could land on the default queue.
        m_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_wrapper), m_queue);
        wl_registry* registry = wl_display_get_registry(m_wrapper);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        bool synced = false;
        // The compositor handles requests in order, so this callback arrives after the registry's
        // globals: once it fires, OnGlobal has seen them.
        wl_callback* sync = wl_display_sync(m_wrapper);
        wl_callback_add_listener(sync, &kSyncListener, &synced);
        // A callback that has not fired still points at the local `synced`, so it must go before
        // this returns; OnSynced destroys one that has.
        if (!DispatchUntil(display, m_queue, synced)) wl_callback_destroy(sync);
        wl_registry_destroy(registry);
    }
    ~Activation() {
        if (m_activation) xdg_activation_v1_destroy(m_activation);
        wl_proxy_wrapper_destroy(m_wrapper);
        // Sends what is still buffered, including the activate request, for which
        // ActivateWithToken does not wait. The queue goes last, after the proxies attached to it.
        wl_display_flush(m_display);
        wl_event_queue_destroy(m_queue);
    }
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    xdg_activation_v1* Get() const { return m_activation; }
    wl_display* Display() const { return m_display; }
    wl_event_queue* Queue() const { return m_queue; }

private:
    static void OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t /*version*/) {
        auto* activation = static_cast<Activation*>(self);
        if (!activation->m_activation &&
            std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
            activation->m_activation = static_cast<xdg_activation_v1*>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
    static void OnSynced(void* synced, wl_callback* callback, uint32_t) {
        *static_cast<bool*>(synced) = true;
        wl_callback_destroy(callback);
    }
    static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
    static constexpr wl_callback_listener kSyncListener = {OnSynced};

    // Borrowed from the toolkit and never disconnected here.
    wl_display* m_display;
    wl_event_queue* m_queue = nullptr;
    wl_display* m_wrapper = nullptr;
    xdg_activation_v1* m_activation = nullptr;
};

struct TokenWait {
    std::string token;
    bool done = false;
};

void OnTokenDone(void* wait, xdg_activation_token_v1*, const char* token) {
    auto* into = static_cast<TokenWait*>(wait);
    into->token = token ? token : "";
    into->done = true;
}
const xdg_activation_token_v1_listener kTokenListener = {OnTokenDone};

} // namespace

std::string NewActivationToken() {
    wl_display* display = ToolkitWaylandDisplay();
    if (!display) return {};
    Activation activation(display);
    if (!activation.Get()) return {};
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation.Get());
    TokenWait wait;
    xdg_activation_token_v1_add_listener(request, &kTokenListener, &wait);
    xdg_activation_token_v1_commit(request);
    // The result can be ignored: after a time-out the token is still empty, which is what callers
    // get for failure.
    DispatchUntil(display, activation.Queue(), wait.done);
    xdg_activation_token_v1_destroy(request);
    return wait.token;
}

bool ActivateWithToken(wxTopLevelWindow& window, const std::string& token) {
    wl_display* display = ToolkitWaylandDisplay();
    GtkWidget* widget = window.GetHandle();
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!display || token.empty() || !gdkWindow || !GDK_IS_WAYLAND_WINDOW(gdkWindow)) return false;
    wl_surface* surface = gdk_wayland_window_get_wl_surface(gdkWindow);
    if (!surface) return false;
    Activation activation(display);
    if (!activation.Get()) return false;
    // This request has no reply, so true means the compositor was asked, not that the window came
    // forward.
    xdg_activation_v1_activate(activation.Get(), token.c_str(), surface);
    return true;
}
