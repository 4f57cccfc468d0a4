#pragma once
// A progress dialog with a Cancel button as the sink of a transfer.

#include <cstdint>
#include <wx/progdlg.h>

#include "net/ncurl.h"
#include "net/progress_pacer.h"

class NCurlProgressGraph : public NCurlProgress, public wxProgressDialog {
public:
    NCurlProgressGraph(const wxString& title, const wxString& message);
    // Shows the percentage, paced (see ProgressPacer). False once Cancel was pressed.
    bool Show(uint32_t total, uint32_t now) override;

private:
    ProgressPacer m_pacer;
};
