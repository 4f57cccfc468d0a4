#pragma once
// Idle time from GNOME's idle monitor, for sessions without an X server (Wayland).

#include <cstdint>
#include <gio/gio.h>

// False when the monitor does not answer.
bool QueryMutterIdleTime(GDBusConnection* sessionBus, std::uint32_t& idleMs);
