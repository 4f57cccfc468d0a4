#pragma once
// The window of the update operation under way (the offer, the download's progress dialog),
// found again by its name so that a second request can bring it forward.

class wxWindow;

void MarkUpdateWindow(wxWindow& window);
// Raises the marked window that is shown, if any.
void RaiseUpdateWindow();
