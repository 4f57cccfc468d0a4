/*
 * Turns raw seat events into plain handler calls for registered surfaces. Each followed seat has
 * one record, passed as user data to its seat, pointer and keyboard listeners: capabilities create
 * or drop the devices, enter and leave note which registered surface has the focus, and motion,
 * axis and presses look that surface up and call its handler. The surface map and the seat list
 * are shared without a lock, so event dispatch and the public functions must stay on one thread. A
 * surface has to be registered before its enter event is dispatched, or its input is dropped until
 * the next enter.
 */
#include "dimmer/wayland/overlay_seat_input.h"

#include <cstdint>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Neither pointer is owned; both must stay valid until the surface is unwatched.
struct Watched {
    OverlayInputCall call;
    void* data;
};

struct SeatInput {
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    // The overlay surfaces under the pointer and holding the keyboard; null over anything else.
    wl_surface* pointerOn = nullptr;
    wl_surface* keysOn = nullptr;
};

std::unordered_map<wl_surface*, Watched>& WatchedSurfaces() {
    static std::unordered_map<wl_surface*, Watched> surfaces;
    return surfaces;
}

// Held by pointer because the listeners keep each record's address: growing the vector must not
// move the records.
std::vector<std::unique_ptr<SeatInput>>& Seats() {
    static std::vector<std::unique_ptr<SeatInput>> seats;
    return seats;
}

// Only this module's overlay surfaces count: the same events come for the toolkit's windows.
wl_surface* Ours(wl_surface* surface) {
    // libwayland passes null for a surface the client has already destroyed, so an enter event can
    // carry none.
    return surface && WatchedSurfaces().count(surface) ? surface : nullptr;
}

// A null focus finds no entry and ends here. The entry is not touched after the call, so a handler
// may unwatch its own surface.
void Reached(wl_surface* surface) {
    const auto found = WatchedSurfaces().find(surface);
    if (found != WatchedSurfaces().end()) found->second.call(found->second.data);
}

void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                  wl_fixed_t, wl_fixed_t) {
    auto& input = *static_cast<SeatInput*>(data);
    input.pointerOn = Ours(surface);
    // No pointer over the overlay; over the toolkit's windows the toolkit sets its own.
    if (input.pointerOn) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<SeatInput*>(data)->pointerOn = nullptr;
}
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {
    Reached(static_cast<SeatInput*>(data)->pointerOn);
}
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t state) {
    // Only the press counts: a click makes one call, and releasing a button held since before the
    // overlay appeared makes none.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) Reached(static_cast<SeatInput*>(data)->pointerOn);
}
void PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
    Reached(static_cast<SeatInput*>(data)->pointerOn);
}
// Events of later versions than the one bound never come; the table is whole all the same.
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener{
    PointerEnter,      PointerLeave,    PointerMotion,       PointerButton,      PointerAxis,
    PointerFrame,      PointerAxisSource, PointerAxisStop,   PointerAxisDiscrete,
    PointerAxisDiscrete};  // axis_value120 has the same arguments

// The keymap is the toolkit's business: the overlay needs only to know a key came.
void KeyboardKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
// Keys already down on entry come in the array, which is ignored: gaining the focus is not input
// by itself.
void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    static_cast<SeatInput*>(data)->keysOn = Ours(surface);
}
void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<SeatInput*>(data)->keysOn = nullptr;
}
void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Reached(static_cast<SeatInput*>(data)->keysOn);
}
void KeyboardModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t, std::uint32_t) {}
// Repeating a held key is left to the client and not done here, so holding one makes a single
// call.
void KeyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener{KeyboardKeymap, KeyboardEnter, KeyboardLeave,
                                             KeyboardKey, KeyboardModifiers, KeyboardRepeat};

// Compares the announced set with the devices held, so a repeated event changes nothing. Going
// from pointer and keyboard (1 | 2 = 3) to keyboard alone (2) destroys the pointer and leaves the
// keyboard as it is.
void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto& input = *static_cast<SeatInput*>(data);
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !input.pointer) {
        input.pointer = wl_seat_get_pointer(seat);
        // Made while the seat may still be on the binding's own queue: its events belong to
        // the toolkit's loop.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(input.pointer), nullptr);
        wl_pointer_add_listener(input.pointer, &kPointerListener, &input);
    } else if (!pointer && input.pointer) {
        wl_pointer_destroy(input.pointer);
        input.pointer = nullptr;
        // A destroyed pointer delivers no leave event, so the focus is cleared by hand.
        input.pointerOn = nullptr;
    }
    if (keyboard && !input.keyboard) {
        input.keyboard = wl_seat_get_keyboard(seat);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(input.keyboard), nullptr);
        wl_keyboard_add_listener(input.keyboard, &kKeyboardListener, &input);
    } else if (!keyboard && input.keyboard) {
        wl_keyboard_destroy(input.keyboard);
        input.keyboard = nullptr;
        input.keysOn = nullptr;
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{SeatCapabilities, SeatName};

} // namespace

// Has to run before the seat's first capabilities event is dispatched: without a listener that
// event is lost and no device is made.
void FollowSeat(wl_seat* seat) {
    Seats().push_back(std::make_unique<SeatInput>());
    Seats().back()->seat = seat;
    wl_seat_add_listener(seat, &kSeatListener, Seats().back().get());
}

// Watching a surface again replaces its handler and data.
void WatchInput(wl_surface* surface, OverlayInputCall call, void* data) {
    WatchedSurfaces()[surface] = Watched{call, data};
}

void UnwatchInput(wl_surface* surface) {
    WatchedSurfaces().erase(surface);
    // A later surface may be given the same address; a focus left behind would send it input it
    // never had an enter for.
    for (auto& input : Seats()) {
        if (input->pointerOn == surface) input->pointerOn = nullptr;
        if (input->keysOn == surface) input->keysOn = nullptr;
    }
}
