/* Input through KWin's fake-input protocol (org_kde_kwin_fake_input), which KWin feeds to its
 * input pipeline like a real device's: the compositor's idle notifications see it, and the
 * client under the pointer or with the keyboard focus gets it.
 *
 *   kwin_fake_input key CODE        press and release a key (Linux input code, 57 = space)
 *   kwin_fake_input motion DX DY    move the pointer by DX,DY
 *   kwin_fake_input click BUTTON    press and release a pointer button (272 = left)
 *
 * Exits 0 once the compositor has handled the requests (a round trip), 2 when it lacks the
 * protocol at version 4, 1 on any other failure. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake_input;

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data;
    /* keyboard_key came with version 4. */
    if (!fake_input && strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static int usage(void) {
    fprintf(stderr, "usage: kwin_fake_input key CODE | motion DX DY | click BUTTON\n");
    return 1;
}

static int parse_uint(const char* text, uint32_t* out) {
    char* end;
    unsigned long value = strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value > 0xffff) return 0;
    *out = (uint32_t)value;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    if (wl_display_roundtrip(display) < 0) return 1;
    if (!fake_input) {
        fprintf(stderr, "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input v4\n");
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "quietlight tests", "driving a test desktop");

    uint32_t code;
    if (strcmp(argv[1], "key") == 0 && argc == 3 && parse_uint(argv[2], &code)) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, 1);
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, 0);
    } else if (strcmp(argv[1], "click") == 0 && argc == 3 && parse_uint(argv[2], &code)) {
        org_kde_kwin_fake_input_button(fake_input, code, 1);
        org_kde_kwin_fake_input_button(fake_input, code, 0);
    } else if (strcmp(argv[1], "motion") == 0 && argc == 4) {
        org_kde_kwin_fake_input_pointer_motion(fake_input, wl_fixed_from_double(atof(argv[2])),
                                               wl_fixed_from_double(atof(argv[3])));
    } else {
        return usage();
    }
    /* The requests are handled in order: once the round trip is back, so are they. */
    int ok = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
