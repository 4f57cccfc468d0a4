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
 *
 * A tray icon is a viewable window of the given WM_CLASS (name or class, any case), 16 to 64
 * pixels wide at a non-negative position, inside the window of the tray panel (WM_NAME "panel").
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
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
        /* Dimmed: the overlay is viewable and covers the screen. It is looked up by name until
         * found, as it may only be created when first shown. */
        double deadline = now_ms() + timeout;
        for (;;) {
            if (overlay == None)
                overlay = find_named(d, DefaultRootWindow(d), name, 4, overlay_viewable);
            if (overlay != None && overlay_viewable(d, overlay)) break;
            if (now_ms() > deadline) {
                printf("undim_ms=NA reason=never-dimmed\n");
                return 1;
            }
            sleep_ms(5);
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
        double undim_ms = -1;
        deadline = t0 + timeout;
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
            printf("undim_ms=NA reason=remapped unmapped_ms=%.1f remapped_ms=%.1f\n", undim_ms,
                   remapped_ms);
            failures++;
        } else if (undim_ms < 0) {
            printf("undim_ms=NA reason=still-dimmed\n");
            failures++;
            /* Let the next trial start from an undimmed screen if it can. */
            sleep_ms(1500);
        } else {
            printf("undim_ms=%.1f\n", undim_ms);
        }
        fflush(stdout);
    }
    return failures ? 1 : 0;
}

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc >= 2 && strcmp(argv[1], "wait-icon") == 0) return cmd_wait_icon(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "wait-owner") == 0) return cmd_wait_owner(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "startup") == 0) return cmd_startup(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "undim") == 0) return cmd_undim(argc, argv);
    fprintf(stderr, "usage: probe wait-icon CLASS COUNT TIMEOUT_MS\n"
                    "       probe wait-owner SELECTION TIMEOUT_MS\n"
                    "       probe startup CLASS TIMEOUT_MS -- PROGRAM [ARGS...]\n"
                    "       probe undim NAME TRIALS TIMEOUT_S\n");
    return 2;
}
