#pragma once
// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor) as the idle system, over the session bus:
// it sees input to Wayland and X windows alike, from the compositor's Wayland display or from
// XWayland.

#include <memory>

#include "dimmer/idle_system.h"

std::unique_ptr<IdleSystem> MakeMutterIdleSystem();
