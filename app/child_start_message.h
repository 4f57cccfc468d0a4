#pragma once
// The user's word when one of the helper programs (the update program, the help viewer) could
// not be started: a message box in the language in force, and one line on stderr.

#include <string>
#include <wx/string.h>

#include "base/child_program.h"

// `what` is the program's translated name within a sentence ("the update program"),
// `path` the file that was to run. Nothing for ChildStart::Started or Busy.
void TellChildNotStarted(ChildStart why, const wxString& what, const std::string& path);

// Why the helper `name` was not found as a program (LibexecProgramPath): Missing, or
// NotExecutable when a readable file is there, its path in `path` (else the bare name).
ChildStart WhyHelperNotFound(const char* name, std::string& path);
