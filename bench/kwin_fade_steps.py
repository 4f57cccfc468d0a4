#!/usr/bin/env python3
"""The steps of a fade on KWin as a sampler sees them: reads the grey of one point of the
workspace over and over from KWin's screenshots (the desktop tests' reader, kwin_grey.py), starts
a command (the program's --dim-now) once the first reading is in, and goes on for a given time.

    kwin_fade_steps.py X,Y MS -- COMMAND...

Prints key=value lines: captures, changes (of the grey), first_ms and last_ms (from the start of
the command to the first and the last change), steps_per_s (changes a second between the first
and the last, as bench_probe counts them on X11) and capture_ms (the median time of one capture:
steps closer together than that are not seen). Exits 1 when a capture or the command fails."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "desktop", "fixtures"))
import kwin_grey  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        print(__doc__, file=sys.stderr)
        return 1
    x, y = (int(v) for v in argv[1].split(","))
    window_s = int(argv[2]) / 1000
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    try:
        prev = kwin_grey.grey_at(bus, x, y)
        start = time.monotonic()
        command = subprocess.Popen(argv[4:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        captures, changes, first, last, spans = 0, 0, None, None, []
        while (now := time.monotonic()) - start < window_s:
            grey = kwin_grey.grey_at(bus, x, y)
            done = time.monotonic()
            captures += 1
            spans.append(done - now)
            if grey != prev:
                changes += 1
                prev = grey
                first = done if first is None else first
                last = done
        status = command.wait(10)
    except (GLib.Error, RuntimeError, KeyError, ValueError, subprocess.TimeoutExpired) as error:
        print(f"kwin_fade_steps: {error}", file=sys.stderr)
        return 1
    rate = (changes - 1) / (last - first) if changes > 1 and last > first else 0
    spans.sort()
    median = spans[len(spans) // 2] if spans else 0
    first_ms = (first - start) * 1000 if first else 0
    last_ms = (last - start) * 1000 if last else 0
    print(f"captures={captures}\nchanges={changes}\nfirst_ms={first_ms:.0f}\nlast_ms={last_ms:.0f}\n"
          f"steps_per_s={rate:.1f}\ncapture_ms={median * 1000:.1f}\ncommand_exit={status}")
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
