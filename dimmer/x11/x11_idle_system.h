#pragma once
// The X server as the idle system: the screen-saver extension's idle time, and the SYNC
// extension's alarms on the IDLETIME counter for the delay and for the first input, all on the
// toolkit's connection.

#include <memory>

#include "dimmer/idle_system.h"

// Null when the toolkit's display is not an X one. Without the screen-saver extension the idle
// time is unknown and the delay has no alarm (the alarm must watch the idle time's clock); the
// input wake-up works wherever the server has the counter.
std::unique_ptr<IdleSystem> MakeX11IdleSystem();
