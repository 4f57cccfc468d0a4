/*
 * Looks up one global by interface name and binds it before returning. The registry's events
 * arrive on a private queue and fill a small struct on the caller's stack, so the registry is
 * destroyed before the function ends.
 */
#include "dimmer/wayland/wayland_idle_protocol.h"

#include <cstring>
#include <wayland-client.h>

namespace {

struct Binding {
    const wl_interface* interface;
    wl_proxy* bound = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
    auto* binding = static_cast<Binding*>(data);
    // The first match wins; further globals of the same interface are left unbound.
    if (!binding->bound && std::strcmp(interface, binding->interface->name) == 0)
        binding->bound =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, binding->interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

} // namespace

wl_proxy* BindWaylandGlobal(wl_display* display, const wl_interface* interface) {
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    Binding binding{interface};
    wl_registry_add_listener(registry, &kRegistryListener, &binding);
    // Blocks with no time limit until the compositor has listed its globals. If it fails before a
    // match, the result stays null.
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // The notifier and the notifications made from it report on the toolkit's queue.
    if (binding.bound) wl_proxy_set_queue(binding.bound, nullptr);
    // Destroyed last, once no proxy is attached to it.
    wl_event_queue_destroy(queue);
    return binding.bound;
}
