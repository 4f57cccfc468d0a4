#pragma once
// The dimmer's platform pieces for the session's chosen backend, made in one place.

#include <memory>

#include "dimmer/dim_platform.h"
#include "dimmer/idle_system.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/session_backend.h"

struct DesktopBackends {
    // The session's idle system; never null (one that knows nothing where there is none).
    std::unique_ptr<IdleSystem> idle;
    // The clock, the idle time of `idle`, and the display hold; `idle` outlives it.
    std::unique_ptr<DimPlatform> platform;
    // Null where this session cannot be dimmed (a compositor without layer-shell or XWayland).
    const OverlayPlacement* overlay = nullptr;
};

DesktopBackends MakeDesktopBackends(const SessionBackend& backend);
