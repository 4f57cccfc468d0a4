#pragma once
// The dimmer's platform pieces for the session's chosen backend, made in one place.

#include <memory>

#include "dimmer/dim_platform.h"
#include "dimmer/idle_alarm.h"
#include "dimmer/input_wake.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/session_backend.h"

struct DesktopBackends {
    std::unique_ptr<DimPlatform> platform;
    std::unique_ptr<InputWake> inputWake;
    std::unique_ptr<IdleAlarm> idleAlarm;
    // Null where this session cannot be dimmed (a compositor without layer-shell or XWayland).
    const OverlayPlacement* overlay = nullptr;
};

DesktopBackends MakeDesktopBackends(const SessionBackend& backend);
