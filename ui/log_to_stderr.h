#pragma once
// Sends the toolkit's log to stderr for the life of the object, instead of the message boxes
// the log shows in a GUI program: for work at start-up or on a book or catalog we installed,
// where a damaged file costs a line on stderr, never a modal box.

#include <wx/log.h>

class ScopedLogToStderr {
public:
    ScopedLogToStderr() : m_previous(wxLog::SetActiveTarget(&m_stderr)) {}
    ~ScopedLogToStderr() { wxLog::SetActiveTarget(m_previous); }
    ScopedLogToStderr(const ScopedLogToStderr&) = delete;
    ScopedLogToStderr& operator=(const ScopedLogToStderr&) = delete;

private:
    wxLogStderr m_stderr;
    wxLog* m_previous;
};
