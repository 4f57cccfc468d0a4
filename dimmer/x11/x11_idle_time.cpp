#include "dimmer/x11/x11_idle_time.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

X11IdleTime::~X11IdleTime() {
    if (m_info) XFree(m_info);
}

bool X11IdleTime::Available(Display* display) {
    int eventBase = 0, errorBase = 0;
    return display && XScreenSaverQueryExtension(display, &eventBase, &errorBase);
}

bool X11IdleTime::Open(Display* display) {
    if (!Available(display)) return false;
    m_info = XScreenSaverAllocInfo();
    if (!m_info) return false;
    m_display = display;
    return true;
}

bool X11IdleTime::Query(std::uint32_t& idleMs) {
    if (!m_display) return false;
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info)) return false;
    idleMs = static_cast<std::uint32_t>(info->idle);
    return true;
}
