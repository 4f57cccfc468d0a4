/* Watches the X display for the benchmarks, with millisecond timing.
 *
 *   probe wait-icon CLASS COUNT TIMEOUT_MS
 *       Exits 0 once COUNT tray icons of CLASS are shown in the tray panel, 1 on time-out.
 *   probe wait-owner SELECTION TIMEOUT_MS
 *       Exits 0 once the selection (such as _NET_WM_CM_S0, a running compositor) has an owner.
 *   probe startup CLASS TIMEOUT_MS -- PROGRAM [ARGS...]
 *       Starts PROGRAM, prints "startup_ms=<ms>" for the time from fork until its tray icon is
 *       shown (or "startup_ms=NA"), then ends it with SIGTERM, waits for it and prints
 *       "exit=<status>", "signal=<n>" or "exit=killed" (SIGKILL after 5 s).
 *   probe undim NAME TRIALS TIMEOUT_S
 *       TRIALS times: waits until the full-screen window NAME is viewable, moves the pointer
 *       through the XTEST extension (as xdotool does, without its start-up) and prints
 *       "undim_ms=<ms>": the time from sending the motion until the window is unmapped. A
 *       window shown again within 300 ms of its unmapping fails the trial ("reason=remapped").
 *   probe fade WINDOW_MS [-- PROGRAM [ARGS...]]
 *       Reads the root window's pixel at the centre of the screen every millisecond for
 *       WINDOW_MS, starting PROGRAM (such as "quietlight --dim-now") at the start when given,
 *       and prints what it saw: "start_grey=", "end_grey=", "changes=" (times the value
 *       changed), "values=" (distinct values), "first_ms=" and "last_ms=" (the first and last
 *       change, from the start), "steps_per_s=" (changes a second between the first and the
 *       last), "max_gap_ms=" (the longest time between two changes), "samples=" and
 *       "max_sample_gap_ms=" (the sampler's own worst gap) and "client_exit=".
 *   probe undim-fade NAME TRIALS MID_MS -- PROGRAM [ARGS...]
 *       TRIALS times, from a lit screen: starts PROGRAM (which dims the screen with a fade),
 *       waits until the window NAME is viewable, sends input MID_MS after PROGRAM started
 *       (a pointer motion in even trials, a Shift key press and release in odd ones, through
 *       XTEST) and prints "undim_ms=<ms> input=motion|key grey_at_input=<v>" as "undim"
 *       does, with the grey of the screen's centre just before the input (between lit and
 *       dimmed when the input came during the fade), and "lit_ms=<ms>": from the input until
 *       the centre reads as it did before PROGRAM started.
 *
 * A tray icon is a viewable window of the given WM_CLASS (name or class, any case), 16 to 64
 * pixels wide at a non-negative position, inside the window of the tray panel (WM_NAME "panel").
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&ts, NULL);
}

/* Windows come and go while the tree is walked: a request on a vanished one is not an error. */
static int ignore_x_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int has_name(Display* d, Window w, const char* name) {
    char* wm_name = NULL;
    int match = 0;
    if (XFetchName(d, w, &wm_name) && wm_name) {
        match = strcmp(wm_name, name) == 0;
        XFree(wm_name);
    }
    return match;
}

static int has_class(Display* d, Window w, const char* cls) {
    XClassHint hint = {NULL, NULL};
    int match = 0;
    if (XGetClassHint(d, w, &hint)) {
        match = (hint.res_name && strcasecmp(hint.res_name, cls) == 0) ||
                (hint.res_class && strcasecmp(hint.res_class, cls) == 0);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return match;
}

/* The first window named NAME within DEPTH levels below W that ACCEPT takes (any when null). */
static Window find_named(Display* d, Window w, const char* name, int depth,
                         int (*accept)(Display*, Window)) {
    if (has_name(d, w, name) && (!accept || accept(d, w))) return w;
    if (depth == 0) return None;
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    Window found = None;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && found == None; i++)
            found = find_named(d, kids[i], name, depth - 1, accept);
        if (kids) XFree(kids);
    }
    return found;
}

static int count_icons(Display* d, Window w, const char* cls) {
    int count = 0;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width >= 16 &&
        a.width <= 64 && a.x >= 0 && a.y >= 0 && has_class(d, w, cls))
        count++;
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; i++) count += count_icons(d, kids[i], cls);
        if (kids) XFree(kids);
    }
    return count;
}

static Display* open_display(void) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "probe: cannot open display\n");
        exit(2);
    }
    fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignore_x_errors);
    return d;
}

/* Waits for COUNT icons of CLASS; the panel is looked up again until it exists. Returns the
 * time they were seen, or a negative value on time-out. Polls every 2 ms. */
static double wait_icons(Display* d, const char* cls, int count, double deadline) {
    Window panel = None;
    for (;;) {
        if (panel == None) panel = find_named(d, DefaultRootWindow(d), "panel", 4, NULL);
        if (panel != None && count_icons(d, panel, cls) >= count) return now_ms();
        if (now_ms() > deadline) return -1;
        sleep_ms(2);
    }
}

/* Ends the child: SIGTERM, then SIGKILL if it has not gone after 5 s. */
static void end_child(pid_t pid) {
    kill(pid, SIGTERM);
    const double deadline = now_ms() + 5000;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            printf("exit=lost\n");
            return;
        }
        if (now_ms() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            printf("exit=killed\n");
            return;
        }
        sleep_ms(5);
    }
    if (WIFEXITED(status))
        printf("exit=%d\n", WEXITSTATUS(status));
    else
        printf("signal=%d\n", WTERMSIG(status));
}

static int cmd_wait_icon(int argc, char** argv) {
    if (argc != 5) return 2;
    Display* d = open_display();
    const double deadline = now_ms() + atof(argv[4]);
    return wait_icons(d, argv[2], atoi(argv[3]), deadline) < 0 ? 1 : 0;
}

static int cmd_wait_owner(int argc, char** argv) {
    if (argc != 4) return 2;
    Display* d = open_display();
    const Atom selection = XInternAtom(d, argv[2], False);
    const double deadline = now_ms() + atof(argv[3]);
    while (XGetSelectionOwner(d, selection) == None) {
        if (now_ms() > deadline) return 1;
        sleep_ms(10);
    }
    return 0;
}

static int cmd_startup(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[4], "--") != 0) return 2;
    Display* d = open_display();
    const double t0 = now_ms();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execv(argv[5], argv + 5);
        _exit(127);
    }
    const double seen = wait_icons(d, argv[2], 1, t0 + atof(argv[3]));
    if (seen < 0)
        printf("startup_ms=NA\n");
    else
        printf("startup_ms=%.1f\n", seen - t0);
    fflush(stdout);
    end_child(pid);
    return seen < 0 ? 1 : 0;
}

static int viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

static int overlay_viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
           a.width == DisplayWidth(d, DefaultScreen(d)) &&
           a.height == DisplayHeight(d, DefaultScreen(d));
}

/* Waits until the full-screen window NAME is viewable, looking it up by name until found (it
 * may only be created when first shown) and keeping it in *OVERLAY. 0 on time-out. */
static int wait_overlay(Display* d, const char* name, Window* overlay, double deadline) {
    for (;;) {
        if (*overlay == None) *overlay = find_named(d, DefaultRootWindow(d), name, 4, overlay_viewable);
        if (*overlay != None && overlay_viewable(d, *overlay)) return 1;
        if (now_ms() > deadline) return 0;
        sleep_ms(2);
    }
}

/* The grey value (0 to 255) of the root window's pixel at X,Y, or -1. */
static int grey_at(Display* d, int x, int y) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return -1;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    const Visual* v = DefaultVisual(d, DefaultScreen(d));
    const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
    unsigned c[3];
    for (int i = 0; i < 3; i++) {
        unsigned long m = masks[i], x = p & m;
        while (m && !(m & 1)) m >>= 1, x >>= 1;
        c[i] = m ? (unsigned)(x * 255 / m) : 0;
    }
    return (int)((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
}

/* After input sent at T0 to a dimmed screen: waits until OVERLAY is unmapped, checks that it
 * stays unmapped for 300 ms and prints "undim_ms=..." followed by EXTRA. With LIT_GREY >= 0,
 * also " lit_ms=...": until the centre of the screen reads LIT_GREY again (the compositor's
 * repaint), NA when not within a second. Returns 1 for a failed trial. */
static int time_undim(Display* d, Window overlay, double t0, double timeout, const char* extra,
                      int lit_grey) {
    int failed = 0;
    double undim_ms = -1;
    const double deadline = t0 + timeout;
    while (undim_ms < 0 && now_ms() < deadline) {
        /* The unmap is an event; the attribute check also covers the window manager
         * unmapping its frame first. */
        struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
        if (!XPending(d)) poll(&pfd, 1, 2);
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == UnmapNotify && ev.xunmap.window == overlay && undim_ms < 0)
                undim_ms = now_ms() - t0;
        }
        if (undim_ms < 0 && !viewable(d, overlay)) undim_ms = now_ms() - t0;
    }
    char lit[32] = "";
    if (undim_ms >= 0 && lit_grey >= 0) {
        double lit_ms = -1;
        const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
        for (const double end = now_ms() + 1000; lit_ms < 0 && now_ms() < end;)
            if (grey_at(d, cx, cy) == lit_grey) lit_ms = now_ms() - t0;
        if (lit_ms >= 0)
            snprintf(lit, sizeof lit, " lit_ms=%.1f", lit_ms);
        else
            snprintf(lit, sizeof lit, " lit_ms=NA");
    }
    XSelectInput(d, overlay, NoEventMask);
    /* An undim stays: the next dim is a whole delay away. Shown again at once, the overlay
     * only flickered, and the trial fails. */
    double remapped_ms = -1;
    for (const double settle = now_ms() + 300; undim_ms >= 0 && now_ms() < settle;) {
        if (viewable(d, overlay)) {
            remapped_ms = now_ms() - t0;
            break;
        }
        sleep_ms(5);
    }
    if (remapped_ms >= 0) {
        printf("undim_ms=NA reason=remapped unmapped_ms=%.1f remapped_ms=%.1f%s\n", undim_ms,
               remapped_ms, extra);
        failed = 1;
    } else if (undim_ms < 0) {
        printf("undim_ms=NA reason=still-dimmed%s\n", extra);
        failed = 1;
        /* Let the next trial start from an undimmed screen if it can. */
        sleep_ms(1500);
    } else {
        printf("undim_ms=%.1f%s%s\n", undim_ms, lit, extra);
    }
    fflush(stdout);
    return failed;
}

static int cmd_undim(int argc, char** argv) {
    if (argc != 5) return 2;
    Display* d = open_display();
    const char* name = argv[2];
    const int trials = atoi(argv[3]);
    const double timeout = atof(argv[4]) * 1000;
    const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
    Window overlay = None;
    int failures = 0;

    for (int trial = 0; trial < trials; trial++) {
        /* Dimmed: the overlay is viewable and covers the screen. */
        if (!wait_overlay(d, name, &overlay, now_ms() + timeout)) {
            printf("undim_ms=NA reason=never-dimmed\n");
            return 1;
        }
        /* Events still queued from the trial before (its unmap, when the attribute check saw
         * it first) would end this one at once: they are dropped. */
        XSelectInput(d, overlay, StructureNotifyMask);
        XSync(d, True);
        if (!overlay_viewable(d, overlay)) {
            XSelectInput(d, overlay, NoEventMask);
            trial--;
            continue;
        }

        const int shift = (trial % 2) * 20;
        const double t0 = now_ms();
        XTestFakeMotionEvent(d, DefaultScreen(d), cx + shift, cy + shift, CurrentTime);
        XFlush(d);
        failures += time_undim(d, overlay, t0, timeout, "", -1);
        fflush(stdout);
    }
    return failures ? 1 : 0;
}

static pid_t start_program(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

/* How a child ended: its exit status, or "signal-N". */
static void describe_exit(int status, char* out, size_t size) {
    if (WIFEXITED(status))
        snprintf(out, size, "%d", WEXITSTATUS(status));
    else
        snprintf(out, size, "signal-%d", WTERMSIG(status));
}

static int cmd_fade(int argc, char** argv) {
    if (argc < 3 || (argc > 3 && (argc < 5 || strcmp(argv[3], "--") != 0))) return 2;
    Display* d = open_display();
    const double window = atof(argv[2]);
    const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
    char seen[256] = {0};
    int values = 0, changes = 0, samples = 0;
    double first = -1, last = -1, max_gap = 0, max_sample_gap = 0;
    char client[32] = "none";
    const double t0 = now_ms();
    pid_t pid = argc > 3 ? start_program(argv + 4) : 0;
    if (pid < 0) return 2;
    if (pid > 0) snprintf(client, sizeof client, "running");
    const int start = grey_at(d, cx, cy);
    int current = start;
    if (start >= 0) seen[start] = 1, values = 1;
    double prev_sample = now_ms();
    for (double t = prev_sample; t - t0 < window; t = now_ms()) {
        if (t - prev_sample > max_sample_gap) max_sample_gap = t - prev_sample;
        prev_sample = t;
        const int g = grey_at(d, cx, cy);
        samples++;
        if (g >= 0 && g != current) {
            const double at = now_ms() - t0;
            if (last >= 0 && at - last > max_gap) max_gap = at - last;
            if (first < 0) first = at;
            last = at;
            changes++;
            current = g;
            if (!seen[g]) seen[g] = 1, values++;
        }
        int status;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
            describe_exit(status, client, sizeof client);
            pid = 0;
        }
        sleep_ms(1);
    }
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
        describe_exit(status, client, sizeof client);
    }
    const double rate = changes > 1 && last > first ? (changes - 1) * 1000.0 / (last - first) : 0;
    printf("start_grey=%d\nend_grey=%d\nchanges=%d\nvalues=%d\nfirst_ms=%.1f\nlast_ms=%.1f\n"
           "steps_per_s=%.1f\nmax_gap_ms=%.1f\nsamples=%d\nmax_sample_gap_ms=%.1f\nclient_exit=%s\n",
           start, current, changes, values, first, last, rate, max_gap, samples, max_sample_gap,
           client);
    return 0;
}

static int cmd_undim_fade(int argc, char** argv) {
    if (argc < 7 || strcmp(argv[5], "--") != 0) return 2;
    Display* d = open_display();
    const char* name = argv[2];
    const int trials = atoi(argv[3]);
    const double mid = atof(argv[4]);
    const double timeout = 20000;
    const int cx = DisplayWidth(d, DefaultScreen(d)) / 2, cy = DisplayHeight(d, DefaultScreen(d)) / 2;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    Window overlay = None;
    int failures = 0;
    for (int trial = 0; trial < trials; trial++) {
        const int lit_grey = grey_at(d, cx, cy);
        const double t0 = now_ms();
        const pid_t pid = start_program(argv + 6);
        if (pid < 0) return 2;
        if (!wait_overlay(d, name, &overlay, t0 + timeout)) {
            printf("undim_ms=NA reason=never-dimmed\n");
            waitpid(pid, NULL, 0);
            return 1;
        }
        XSelectInput(d, overlay, StructureNotifyMask);
        XSync(d, True);
        waitpid(pid, NULL, 0);
        const double wait = t0 + mid - now_ms();
        if (wait > 0) sleep_ms(wait);
        const int grey = grey_at(d, cx, cy);
        char extra[80];
        const double t_input = now_ms();
        if (trial % 2 == 0) {
            const int step = (trial / 2 % 2) * 20;
            XTestFakeMotionEvent(d, DefaultScreen(d), cx + step, cy + step, CurrentTime);
        } else {
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        }
        XFlush(d);
        snprintf(extra, sizeof extra, " input=%s grey_at_input=%d at_ms=%.0f",
                 trial % 2 == 0 ? "motion" : "key", grey, t_input - t0);
        failures += time_undim(d, overlay, t_input, timeout, extra, lit_grey);
        /* The screen settles lit before the next dimming. */
        sleep_ms(500);
    }
    return failures ? 1 : 0;
}

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc >= 2 && strcmp(argv[1], "wait-icon") == 0) return cmd_wait_icon(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "wait-owner") == 0) return cmd_wait_owner(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "startup") == 0) return cmd_startup(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "undim") == 0) return cmd_undim(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "fade") == 0) return cmd_fade(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "undim-fade") == 0) return cmd_undim_fade(argc, argv);
    fprintf(stderr, "usage: probe wait-icon CLASS COUNT TIMEOUT_MS\n"
                    "       probe wait-owner SELECTION TIMEOUT_MS\n"
                    "       probe startup CLASS TIMEOUT_MS -- PROGRAM [ARGS...]\n"
                    "       probe undim NAME TRIALS TIMEOUT_S\n"
                    "       probe fade WINDOW_MS [-- PROGRAM [ARGS...]]\n"
                    "       probe undim-fade NAME TRIALS MID_MS -- PROGRAM [ARGS...]\n");
    return 2;
}
