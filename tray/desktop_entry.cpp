#include "tray/desktop_entry.h"

wxString DesktopExecValue(const wxString& program) {
    // Inside a quoted Exec argument, ", `, $ and \ take a backslash.
    wxString quoted = "\"";
    for (wxUniChar ch : program) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') quoted += '\\';
        quoted += ch;
    }
    quoted += '"';

    // Then the value as a whole follows the string escapes, and '%' starts a field code.
    wxString value;
    for (wxUniChar ch : quoted) {
        if (ch == '\\') value += "\\\\";
        else if (ch == '\n') value += "\\n";
        else if (ch == '\t') value += "\\t";
        else if (ch == '\r') value += "\\r";
        else if (ch == '%') value += "%%";
        else value += ch;
    }
    return value;
}

wxString AutostartEntryText(const wxString& name, const wxString& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "Exec=" + DesktopExecValue(program) + "\n"
           "Icon=quietlight\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}
