#pragma once
// The help viewer's window: one HTML help book, shown by the toolkit's help controller in a
// frame of its own. The viewer program (quietlight-help) holds one controller for its life.

class wxFileName;
class wxFrame;

// Replaces the help controller by one holding `book`; false when the book could not be read
// (the controller then stays, without a book).
bool CreateHelpController(const wxFileName& book);

// Opens the help frame on the book's contents, or brings it to the front; false when no help
// controller exists or the book has no contents.
bool ShowHelp();

// The open help frame, or null.
wxFrame* ViewerHelpFrame();

// Deletes the help controller, closing its frame first (its settings saved) if it is open.
void DestroyHelpController();
