#pragma once
// A new help frame's first show without GTK's complaints. On X11 GTK first lays a new
// top-level window out at its bare request (a few pixels) before the window manager's size
// arrives, and the notebook's hidden pages keep their creation size (20x20) until they are
// first selected: either squeezes the toolbar and the lists' scroll bars below zero, which
// GTK reports as criticals on stderr at each opening.

class wxFrame;
class wxWindow;

// Lays `frame` out at the size it is about to show at, down to every page of each notebook
// in it, as if each page were selected. Call before the frame is first shown.
void LayOutBeforeShow(wxFrame& frame);

// Hides `content` (a child of `frame`) until `frame` is on screen with room for it; then shows
// it. Call before the frame is first shown.
void ShowContentWhenPlaced(wxFrame& frame, wxWindow& content);
