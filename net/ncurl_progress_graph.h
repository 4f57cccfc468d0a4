#pragma once
// A progress dialog with a Cancel button as the sink of a transfer.

#include <cstdint>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>

#include "net/ncurl.h"

// now * 100 / total in whole percent, without overflow; 0 when total is 0, at most 100.
int ProgressPercent(uint32_t total, uint32_t now);

class NCurlProgressGraph : public NCurlProgress, public wxProgressDialog {
public:
    NCurlProgressGraph(const wxString& title, const wxString& message);
    // Shows the percentage. Reports come hundreds of times a second and each redraw costs about
    // a millisecond, so the dialog is redrawn at most every 100 ms (and at 100); in between,
    // only a press of Cancel is looked for. False once Cancel was pressed.
    bool Show(uint32_t total, uint32_t now) override;

private:
    bool CancelPending();

    wxStopWatch m_sinceUpdate;
    bool m_updated = false;
    int m_lastPercent = -1;
};
