#pragma once
// Writing desktop entries (freedesktop.org Desktop Entry files).

#include <wx/string.h>

// The Exec value that runs `program` as one argument with no others: the path quoted and escaped
// for the Exec key's own rules, then for the string value rules, with '%' doubled.
wxString DesktopExecValue(const wxString& program);

// The whole text of an application entry named `name` that runs `program`.
wxString AutostartEntryText(const wxString& name, const wxString& program);
