/*
 * xprobe: small X11 queries for the desktop tests, the ones xprop, xwininfo
 * and xdotool cannot answer from a shell.
 *
 *   xprobe owner SELECTION          print the owner window of a selection
 *                                   (e.g. _NET_WM_CM_S0); exit 1 when unowned
 *   xprobe root-fill [COLOR]        give the root window a solid background
 *                                   pixmap (default white) and publish it in
 *                                   _XROOTPMAP_ID / ESETROOT_PMAP_ID so that
 *                                   compositors paint it too
 *   xprobe pixel X Y                print "R G B" of the root window at X,Y
 *   xprobe cursor                   describe the current cursor image
 *   xprobe cursor-hidden            exit 0 when the current cursor image has
 *                                   no visible pixel, 1 otherwise
 *   xprobe stack                    list the mapped top-level windows, top
 *                                   first: frame client x y w h flags type name
 *   xprobe is-topmost WIN [--all]   exit 0 when no mapped top-level window
 *                                   stacked above WIN overlaps it; override-
 *                                   redirect windows (menus, tooltips) are
 *                                   ignored unless --all. Prints the covering
 *                                   window on failure.
 *   xprobe of-type TYPE             print the mapped top-level windows whose
 *                                   _NET_WM_WINDOW_TYPE is TYPE (full atom
 *                                   name or the part after _NET_WM_WINDOW_TYPE_)
 *   xprobe sample MS X Y [X Y...]   for MS milliseconds, read the grey value
 *                                   (0-255) of the screen at each point every
 *                                   2 ms or so, from one connection, and print
 *                                   "BEGAN ENDED V1 V2..." a reading, the times
 *                                   the reading began and ended in milliseconds
 *                                   since the epoch (the clock of bash's
 *                                   EPOCHREALTIME)
 *
 * Exit status: 0 yes/ok, 1 no, 2 usage error or no display.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *dpy;
static Window root;
static int x_error_seen;

/* Windows come and go while we walk the tree; a vanished window is not an
 * error for any of the questions asked here. */
static int ignore_x_error(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    x_error_seen = 1;
    return 0;
}

static int usage(void)
{
    fprintf(stderr,
            "usage: xprobe owner SELECTION | root-fill [COLOR] | pixel X Y |\n"
            "              cursor | cursor-hidden | stack |\n"
            "              is-topmost WIN [--all] | of-type TYPE |\n"
            "              sample MS X Y [X Y...]\n");
    return 2;
}

static int parse_window(const char *s, Window *out)
{
    char *end = NULL;
    unsigned long v = strtoul(s, &end, 0);
    if (!end || *end || v == 0)
        return 0;
    *out = (Window)v;
    return 1;
}

static int parse_int(const char *s, int *out)
{
    char *end = NULL;
    long v = strtol(s, &end, 10);
    if (!end || *end)
        return 0;
    *out = (int)v;
    return 1;
}

/* ---- selection owner ---------------------------------------------------- */

static int cmd_owner(const char *name)
{
    Atom sel = XInternAtom(dpy, name, False);
    Window w = XGetSelectionOwner(dpy, sel);
    if (w == None)
        return 1;
    printf("0x%lx\n", (unsigned long)w);
    return 0;
}

/* ---- root background ---------------------------------------------------- */

static int cmd_root_fill(const char *color_name)
{
    int scr = DefaultScreen(dpy);
    Colormap cmap = DefaultColormap(dpy, scr);
    XColor color;
    if (!XParseColor(dpy, cmap, color_name, &color) || !XAllocColor(dpy, cmap, &color)) {
        fprintf(stderr, "xprobe: unknown colour '%s'\n", color_name);
        return 2;
    }

    unsigned w = (unsigned)DisplayWidth(dpy, scr);
    unsigned h = (unsigned)DisplayHeight(dpy, scr);
    Pixmap pm = XCreatePixmap(dpy, root, w, h, (unsigned)DefaultDepth(dpy, scr));
    GC gc = XCreateGC(dpy, pm, 0, NULL);
    XSetForeground(dpy, gc, color.pixel);
    XFillRectangle(dpy, pm, gc, 0, 0, w, h);
    XFreeGC(dpy, gc);

    /* The properties are what compositors read to paint the desktop; set
     * them before the root is cleared, so that a running compositor already
     * finds them when it repaints. The root's own background covers the
     * case without a compositor. */
    Atom xrootpmap = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    Atom esetroot = XInternAtom(dpy, "ESETROOT_PMAP_ID", False);
    XChangeProperty(dpy, root, xrootpmap, XA_PIXMAP, 32, PropModeReplace,
                    (unsigned char *)&pm, 1);
    XChangeProperty(dpy, root, esetroot, XA_PIXMAP, 32, PropModeReplace,
                    (unsigned char *)&pm, 1);
    XSetWindowBackgroundPixmap(dpy, root, pm);
    XClearWindow(dpy, root);

    /* xcompmgr does not repaint the desktop for the property change alone
     * (the screen stays on its grey fallback until something else changes):
     * flash a window over the whole screen to make it redraw everything. */
    XSetWindowAttributes swa;
    swa.override_redirect = True;
    swa.background_pixel = color.pixel;
    Window flash = XCreateWindow(dpy, root, 0, 0, w, h, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &swa);
    XMapRaised(dpy, flash);
    XSync(dpy, False);
    XDestroyWindow(dpy, flash);

    /* Keep the pixmap alive after we disconnect. */
    XSetCloseDownMode(dpy, RetainPermanent);
    XSync(dpy, False);
    return 0;
}

/* ---- pixels ------------------------------------------------------------- */

static unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    unsigned long v = (pixel >> shift) & mask;
    return (unsigned)((v * 255 + mask / 2) / mask);
}

static int cmd_pixel(int x, int y)
{
    int scr = DefaultScreen(dpy);
    if (x < 0 || y < 0 || x >= DisplayWidth(dpy, scr) || y >= DisplayHeight(dpy, scr)) {
        fprintf(stderr, "xprobe: %d,%d is off the screen\n", x, y);
        return 2;
    }
    XImage *img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) {
        fprintf(stderr, "xprobe: cannot read the root window\n");
        return 2;
    }
    unsigned long p = XGetPixel(img, 0, 0);
    Visual *vis = DefaultVisual(dpy, scr);
    printf("%u %u %u\n", channel(p, vis->red_mask), channel(p, vis->green_mask),
           channel(p, vis->blue_mask));
    XDestroyImage(img);
    return 0;
}

/* A fade lasts a couple of seconds: readings a few milliseconds apart show each of its steps.
 * One connection and a 1x1 image a point keep a reading short, but not always: a server busy
 * repainting (or a sampler put aside by a loaded machine) answers milliseconds late, and what
 * the reading shows may then be newer than its beginning. So each reading carries the time it
 * began and the time its last answer came. The lines go out as they are read, so that a reader
 * sees them even if the sampling is cut. */
static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

static int cmd_sample(int ms, int npoints, char **coords)
{
    int scr = DefaultScreen(dpy);
    Visual *vis = DefaultVisual(dpy, scr);
    int *xy = calloc((size_t)npoints * 2, sizeof *xy);
    for (int i = 0; i < npoints * 2; i++) {
        if (!parse_int(coords[i], &xy[i])) {
            free(xy);
            return usage();
        }
    }
    for (int i = 0; i < npoints; i++) {
        if (xy[2 * i] < 0 || xy[2 * i + 1] < 0 || xy[2 * i] >= DisplayWidth(dpy, scr) ||
            xy[2 * i + 1] >= DisplayHeight(dpy, scr)) {
            fprintf(stderr, "xprobe: %d,%d is off the screen\n", xy[2 * i], xy[2 * i + 1]);
            free(xy);
            return 2;
        }
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    const double end = now_ms() + ms;
    const struct timespec gap = {0, 2 * 1000 * 1000};
    int *grey = calloc((size_t)npoints, sizeof *grey);
    for (double t = now_ms(); t < end; t = now_ms()) {
        for (int i = 0; i < npoints; i++) {
            XImage *img = XGetImage(dpy, root, xy[2 * i], xy[2 * i + 1], 1, 1, AllPlanes, ZPixmap);
            grey[i] = -1;
            if (!img)
                continue;
            unsigned long p = XGetPixel(img, 0, 0);
            unsigned r = channel(p, vis->red_mask), g = channel(p, vis->green_mask),
                     b = channel(p, vis->blue_mask);
            grey[i] = (int)((r * 299 + g * 587 + b * 114 + 500) / 1000);
            XDestroyImage(img);
        }
        printf("%.3f %.3f", t, now_ms());
        for (int i = 0; i < npoints; i++) {
            if (grey[i] < 0)
                printf(" -");
            else
                printf(" %d", grey[i]);
        }
        printf("\n");
        nanosleep(&gap, NULL);
    }
    free(grey);
    free(xy);
    return 0;
}

/* ---- cursor ------------------------------------------------------------- */

static int have_xfixes(void)
{
    int ev, err;
    if (!XFixesQueryExtension(dpy, &ev, &err)) {
        fprintf(stderr, "xprobe: no XFIXES extension\n");
        return 0;
    }
    return 1;
}

/* Number of pixels of the cursor image with a non-zero alpha, or -1. */
static long visible_cursor_pixels(XFixesCursorImage **out)
{
    XFixesCursorImage *ci = XFixesGetCursorImage(dpy);
    if (!ci)
        return -1;
    long n = 0;
    size_t total = (size_t)ci->width * ci->height;
    for (size_t i = 0; i < total; i++)
        if ((ci->pixels[i] >> 24) & 0xff)
            n++;
    if (out)
        *out = ci;
    else
        XFree(ci);
    return n;
}

static int cmd_cursor(int only_status)
{
    if (!have_xfixes())
        return 2;
    XFixesCursorImage *ci = NULL;
    long visible = visible_cursor_pixels(&ci);
    if (visible < 0) {
        fprintf(stderr, "xprobe: no cursor image\n");
        return 2;
    }
    if (!only_status)
        printf("%ux%u hot=%u,%u visible=%ld name=%s serial=%lu\n", ci->width, ci->height,
               ci->xhot, ci->yhot, visible, ci->name ? ci->name : "",
               (unsigned long)ci->cursor_serial);
    XFree(ci);
    if (only_status)
        return visible == 0 ? 0 : 1;
    return 0;
}

/* ---- window tree -------------------------------------------------------- */

static Atom atom(const char *name)
{
    return XInternAtom(dpy, name, False);
}

static int has_property(Window w, Atom prop)
{
    Atom type = None;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(dpy, w, prop, 0, 0, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) != Success)
        return 0;
    if (data)
        XFree(data);
    return type != None;
}

/* The window carrying WM_STATE below a frame, as a window manager would have
 * it; the frame itself when there is none (no window manager, or an
 * override-redirect window). */
static Window find_client(Window w, Atom wm_state, int depth)
{
    if (has_property(w, wm_state))
        return w;
    if (depth > 4)
        return None;
    Window r, parent, *kids = NULL;
    unsigned nkids = 0;
    if (!XQueryTree(dpy, w, &r, &parent, &kids, &nkids))
        return None;
    Window found = None;
    for (unsigned i = 0; i < nkids && found == None; i++)
        found = find_client(kids[i], wm_state, depth + 1);
    if (kids)
        XFree(kids);
    return found;
}

static Window client_of(Window frame)
{
    Window c = find_client(frame, atom("WM_STATE"), 0);
    return c == None ? frame : c;
}

static void window_name(Window w, char *buf, size_t len)
{
    buf[0] = '\0';
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(dpy, w, atom("_NET_WM_NAME"), 0, 256, False, atom("UTF8_STRING"),
                           &type, &format, &n, &after, &data) == Success &&
        data && n) {
        snprintf(buf, len, "%.*s", (int)n, (char *)data);
        XFree(data);
        return;
    }
    if (data)
        XFree(data);
    char *name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        snprintf(buf, len, "%s", name);
        XFree(name);
    }
}

/* First entry of _NET_WM_WINDOW_TYPE, or None. */
static Atom window_type(Window w)
{
    Atom type, result = None;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(dpy, w, atom("_NET_WM_WINDOW_TYPE"), 0, 16, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success &&
        data && n && format == 32)
        result = ((Atom *)data)[0];
    if (data)
        XFree(data);
    return result;
}

struct toplevel {
    Window frame;
    Window client;
    XWindowAttributes attr;
};

/* Mapped InputOutput children of the root, bottom first. */
static int list_toplevels(struct toplevel **out)
{
    Window r, parent, *kids = NULL;
    unsigned nkids = 0;
    *out = NULL;
    if (!XQueryTree(dpy, root, &r, &parent, &kids, &nkids))
        return 0;
    struct toplevel *list = calloc(nkids ? nkids : 1, sizeof *list);
    int n = 0;
    for (unsigned i = 0; i < nkids; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a))
            continue;
        if (a.map_state != IsViewable || a.class != InputOutput)
            continue;
        list[n].frame = kids[i];
        list[n].client = client_of(kids[i]);
        list[n].attr = a;
        n++;
    }
    if (kids)
        XFree(kids);
    *out = list;
    return n;
}

static void print_toplevel(const struct toplevel *t)
{
    char name[512];
    window_name(t->client, name, sizeof name);
    Atom type = window_type(t->client);
    char *tname = type != None ? XGetAtomName(dpy, type) : NULL;
    const char *shown = tname ? tname : "-";
    if (tname && strncmp(tname, "_NET_WM_WINDOW_TYPE_", 20) == 0)
        shown = tname + 20;
    printf("0x%lx 0x%lx %d %d %d %d %s %s %s\n", (unsigned long)t->frame,
           (unsigned long)t->client, t->attr.x, t->attr.y, t->attr.width, t->attr.height,
           t->attr.override_redirect ? "override" : "managed", shown, name);
    if (tname)
        XFree(tname);
}

static int cmd_stack(void)
{
    struct toplevel *list;
    int n = list_toplevels(&list);
    for (int i = n - 1; i >= 0; i--)
        print_toplevel(&list[i]);
    free(list);
    return 0;
}

/* The child of the root that contains w (w itself when it is one). */
static Window toplevel_ancestor(Window w)
{
    for (;;) {
        Window r, parent, *kids = NULL;
        unsigned nkids = 0;
        if (!XQueryTree(dpy, w, &r, &parent, &kids, &nkids))
            return None;
        if (kids)
            XFree(kids);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
}

static int overlaps(const XWindowAttributes *a, const XWindowAttributes *b)
{
    int aw = a->width + 2 * a->border_width, ah = a->height + 2 * a->border_width;
    int bw = b->width + 2 * b->border_width, bh = b->height + 2 * b->border_width;
    return a->x < b->x + bw && b->x < a->x + aw && a->y < b->y + bh && b->y < a->y + ah;
}

static int cmd_is_topmost(Window w, int count_override)
{
    Window top = toplevel_ancestor(w);
    if (top == None) {
        fprintf(stderr, "xprobe: no window 0x%lx\n", (unsigned long)w);
        return 1;
    }
    struct toplevel *list;
    int n = list_toplevels(&list);
    int at = -1;
    for (int i = 0; i < n; i++)
        if (list[i].frame == top)
            at = i;
    if (at < 0) {
        printf("not mapped\n");
        free(list);
        return 1;
    }
    int result = 0;
    for (int i = n - 1; i > at; i--) {
        if (list[i].attr.override_redirect && !count_override)
            continue;
        if (!overlaps(&list[i].attr, &list[at].attr))
            continue;
        printf("covered by ");
        print_toplevel(&list[i]);
        result = 1;
        break;
    }
    free(list);
    return result;
}

static int cmd_of_type(const char *name)
{
    char full[256];
    if (strncmp(name, "_NET_WM_WINDOW_TYPE_", 20) == 0)
        snprintf(full, sizeof full, "%s", name);
    else
        snprintf(full, sizeof full, "_NET_WM_WINDOW_TYPE_%s", name);
    Atom wanted = atom(full);
    struct toplevel *list;
    int n = list_toplevels(&list);
    int found = 0;
    for (int i = n - 1; i >= 0; i--) {
        if (window_type(list[i].client) == wanted) {
            printf("0x%lx\n", (unsigned long)list[i].client);
            found = 1;
        }
    }
    free(list);
    return found ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const char *cmd = argv[1];

    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xprobe: cannot open display '%s'\n", XDisplayName(NULL));
        return 2;
    }
    root = DefaultRootWindow(dpy);
    XSetErrorHandler(ignore_x_error);

    int rc;
    if (strcmp(cmd, "owner") == 0 && argc == 3) {
        rc = cmd_owner(argv[2]);
    } else if (strcmp(cmd, "root-fill") == 0 && argc <= 3) {
        rc = cmd_root_fill(argc == 3 ? argv[2] : "white");
    } else if (strcmp(cmd, "pixel") == 0 && argc == 4) {
        int x, y;
        rc = parse_int(argv[2], &x) && parse_int(argv[3], &y) ? cmd_pixel(x, y) : usage();
    } else if (strcmp(cmd, "cursor") == 0 && argc == 2) {
        rc = cmd_cursor(0);
    } else if (strcmp(cmd, "cursor-hidden") == 0 && argc == 2) {
        rc = cmd_cursor(1);
    } else if (strcmp(cmd, "stack") == 0 && argc == 2) {
        rc = cmd_stack();
    } else if (strcmp(cmd, "is-topmost") == 0 && (argc == 3 || argc == 4)) {
        Window w;
        int all = argc == 4 && strcmp(argv[3], "--all") == 0;
        if (!parse_window(argv[2], &w) || (argc == 4 && !all))
            rc = usage();
        else
            rc = cmd_is_topmost(w, all);
    } else if (strcmp(cmd, "of-type") == 0 && argc == 3) {
        rc = cmd_of_type(argv[2]);
    } else if (strcmp(cmd, "sample") == 0 && argc >= 5 && argc % 2 == 1) {
        int ms;
        rc = parse_int(argv[2], &ms) && ms > 0 ? cmd_sample(ms, (argc - 3) / 2, argv + 3) : usage();
    } else {
        rc = usage();
    }

    fflush(stdout);
    XCloseDisplay(dpy);
    return rc;
}
