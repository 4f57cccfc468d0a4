#pragma once
// Where the program's helper programs and modules are: libexec/quietlight/ of the tree the running
// executable belongs to.

#include <string>

// The full path of the helper program `name`, found from the running executable's own path
// (/proc/self/exe, links resolved): <exe folder>/../libexec/quietlight/<name> in an installed
// tree (a prefix, or one of the installer's version folders), else <exe folder>/<name> in the
// build tree, where every program is built side by side. Empty when neither exists. Nothing
// from outside (no environment variable) changes the answer: it decides what runs.
std::string LibexecProgramPath(const char* name);

// The same for a module the program loads: any regular file, which a shared library need not be
// executable to be; whether it can be read is for the loader to find out and say.
std::string LibexecModulePath(const char* name);

// The same from a given executable path (for tests).
std::string LibexecProgramPathBeside(const std::string& executable, const char* name);
