#!/usr/bin/env bash
# Sets up, builds, installs (to $QL_PREFIX, ~/.local by default) and starts Quietlight.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${QL_PREFIX:-$HOME/.local}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIETLIGHT_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"
# A version installed by the installer is reached through the link bin/quietlight: replace the
# link, not the version it leads to.
if [ -L "$prefix/bin/quietlight" ]; then rm -f "$prefix/bin/quietlight"; fi
cmake --install "$root/build" --prefix "$prefix" >/dev/null
# Earlier versions put the help books beside the executable; they are in share/quietlight/ now.
rm -f "$prefix/bin/quietlightHelp_en.htb" "$prefix/bin/quietlightHelp_fr.htb"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Quietlight is installed in $prefix/bin but cannot start here: no graphical display (DISPLAY is not set)." >&2
  exit 1
fi
echo "Starting $prefix/bin/quietlight (its icon is in the system tray; Ctrl+C or Quit ends it)."
exec "$prefix/bin/quietlight"
