#pragma once
// The XDG base directories. A relative value in the environment is invalid and ignored, as the
// base directory rules say, so where files live never depends on the working folder.

#include <wx/string.h>

// $XDG_CONFIG_HOME when absolute, else ~/.config.
wxString XdgConfigHome();
// $XDG_CACHE_HOME when absolute, else ~/.cache.
wxString XdgCacheHome();
// $XDG_STATE_HOME when absolute, else ~/.local/state.
wxString XdgStateHome();
// The first absolute folder of $XDG_CONFIG_DIRS, else /etc/xdg.
wxString XdgFirstConfigDir();
