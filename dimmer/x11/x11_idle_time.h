#pragma once
// Idle time from the X11 screen-saver extension.

#include <cstdint>

typedef struct _XDisplay Display;

class X11IdleTime {
public:
    X11IdleTime() = default;
    ~X11IdleTime();
    X11IdleTime(const X11IdleTime&) = delete;
    X11IdleTime& operator=(const X11IdleTime&) = delete;

    // The server has the extension.
    static bool Available(Display* display);
    // Uses `display` (not owned) when the server has the extension. The reply buffer is
    // allocated here once, so that a query allocates nothing.
    bool Open(Display* display);
    // One round trip to the server; false when not open or the query failed.
    bool Query(std::uint32_t& idleMs);

private:
    Display* m_display = nullptr;
    void* m_info = nullptr;  // XScreenSaverInfo, an unnamed struct in its header
};
