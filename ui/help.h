#pragma once
// The help viewer.

// Set once the archive file-system handler is registered; the help book is loaded only then.
extern bool helpBookReady;

// Loads the help book of language `lang` (57 or 79).
void LoadHelpBook(int lang);

// Shows the help book's contents page; false when no help book is loaded.
bool ShowHelp();
