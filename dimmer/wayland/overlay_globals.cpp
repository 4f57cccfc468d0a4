// Binds the overlay surfaces' globals on the toolkit's own display, on a queue of this file's own
// so that binding dispatches none of the toolkit's events; the objects then move to the default
// queue, which the toolkit dispatches from its event loop.

#include "dimmer/wayland/overlay_globals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gdk/gdkwayland.h>
#include <poll.h>

#include "dimmer/wayland/overlay_seat_input.h"
#include "overlay-layer-shell-client-protocol.h"
#include "single-pixel-buffer-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

// A compositor that has not answered a round trip in this time is stalled: the overlays fall
// back to the toolkit's windows rather than hold up the event loop.
constexpr int kRoundTripMs = 1000;

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& globals = *static_cast<OverlayGlobals*>(data);
    const auto is = [interface](const wl_interface& known) {
        return std::strcmp(interface, known.name) == 0;
    };
    if (is(wl_compositor_interface) && !globals.compositor) {
        // Version 4 has damage in buffer coordinates: one pixel.
        globals.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
        globals.compositorVersion = std::min(version, 4u);
    } else if (is(zwlr_layer_shell_v1_interface) && !globals.layerShell) {
        globals.layerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 1);
    } else if (is(wp_viewporter_interface) && !globals.viewporter) {
        globals.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (is(wp_single_pixel_buffer_manager_v1_interface) && !globals.singlePixel) {
        globals.singlePixel = Bind<wp_single_pixel_buffer_manager_v1>(
            registry, name, &wp_single_pixel_buffer_manager_v1_interface, version, 1);
    } else if (is(wl_shm_interface) && !globals.shm) {
        globals.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is(wl_seat_interface)) {
        // Version 1: enter, leave, motion, button and axis are all the overlay needs.
        globals.seats.push_back(Bind<wl_seat>(registry, name, &wl_seat_interface, version, 1));
        FollowSeat(globals.seats.back());
    }
}

// A seat that goes away leaves its bound object unused: its pointer and keyboard send nothing.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kDoneListener{OnDone};

// A round trip on `queue`, given up after kRoundTripMs; false if it did not end.
bool RoundTrip(wl_display* display, wl_display* wrapper, wl_event_queue* queue) {
    bool done = false;
    wl_callback* sync = wl_display_sync(wrapper);
    wl_callback_add_listener(sync, &kDoneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRoundTripMs);
    bool failed = false;
    while (!done && !failed) {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) break;
        if (done) break;
        while (wl_display_prepare_read_queue(display, queue) != 0)
            wl_display_dispatch_queue_pending(display, queue);
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
        if (ready > 0) {
            failed = wl_display_read_events(display) < 0;
        } else {
            wl_display_cancel_read(display);
            failed = ready == 0 || errno != EINTR;
        }
    }
    wl_display_dispatch_queue_pending(display, queue);
    wl_callback_destroy(sync);
    return done;
}

template <typename T>
void ToDefaultQueue(T* proxy) {
    if (proxy) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), nullptr);
}

OverlayGlobals* BindGlobals() {
    GdkDisplay* gdk = gdk_display_get_default();
    if (!gdk || !GDK_IS_WAYLAND_DISPLAY(gdk)) return nullptr;
    auto* globals = new OverlayGlobals;
    globals->display = gdk_wayland_display_get_wl_display(gdk);
    wl_event_queue* queue = wl_display_create_queue(globals->display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(globals->display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, globals);
    // The globals, then what binding them sends (the seats' capabilities).
    const bool answered = RoundTrip(globals->display, wrapper, queue) &&
                          RoundTrip(globals->display, wrapper, queue);
    // Globals that come later (a seat plugged in) are not followed: the registry goes.
    wl_registry_destroy(registry);
    ToDefaultQueue(globals->compositor);
    ToDefaultQueue(globals->layerShell);
    ToDefaultQueue(globals->viewporter);
    ToDefaultQueue(globals->singlePixel);
    ToDefaultQueue(globals->shm);
    for (wl_seat* seat : globals->seats) ToDefaultQueue(seat);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    if (!answered) {
        std::fprintf(stderr, "quietlight: the compositor did not answer; the overlays are windows\n");
        // What was bound stays with the display: nothing of it is used.
        return nullptr;
    }
    return globals;
}

} // namespace

const OverlayGlobals* TheOverlayGlobals() {
    // Kept to the end, as the toolkit keeps its display.
    static const OverlayGlobals* const globals = BindGlobals();
    return globals;
}
