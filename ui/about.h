#pragma once

class wxWindow;

// Shows the about box over `parent`.
void ShowAboutBox(wxWindow* parent);
