#pragma once
// Where this run keeps its copies of the site's two files: names of its own in the user's
// private folder, so that no other run shares or clobbers them, and never a shared temporary
// folder where another user could plant a link or swap the file. Empty when the user has no
// private folder: then nothing is fetched.

#include <wx/string.h>

wxString LocalDocumentPath();
wxString LocalInstallerPath();
