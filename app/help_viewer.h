#pragma once
// The tray's "Help": the help book shown by the help viewer program (quietlight-help), which
// alone loads the toolkit's HTML library. One viewer at a time.

#include <chrono>

// The longest the end of the program, or a change of language, waits for the viewer to close
// (saving its settings) before it is killed.
inline constexpr std::chrono::milliseconds kHelpViewerEndGrace{800};

// Starts the viewer on the book of language `language` (57 or 79) beside the running
// executable, or brings the open viewer's window forward. When the viewer cannot be started, the
// user is told in a message box; a viewer that ends by a crash or a kill costs one line on
// stderr; the program goes on. The viewer ends with this program, however this program ends.
void ShowHelpViewer(int language);

// Ends the open viewer, if any, within kHelpViewerEndGrace: its window closes as if the user
// closed it. For a change of language (the next "Help" opens the other book) and the end of
// the program.
void EndHelpViewer();
