/*
 * Builds the session's idle system before the platform, which keeps a reference to it.
 */
#include "dimmer/desktop_backends.h"

DesktopBackends MakeDesktopBackends(const SessionBackend& backend) {
    DesktopBackends made;
    made.idle = MakeIdleSystem(backend);
    made.platform = MakeDesktopDimPlatform(*made.idle);
    if (CanDim(backend)) made.overlay = backend.overlay;
    return made;
}
