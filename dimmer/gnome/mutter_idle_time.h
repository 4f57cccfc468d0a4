#pragma once
// Idle time from GNOME's idle monitor: one call over the session bus.

#include <cstdint>
#include <gio/gio.h>

// False when the monitor does not answer.
bool QueryMutterIdleTime(GDBusConnection* sessionBus, std::uint32_t& idleMs);
