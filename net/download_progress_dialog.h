#pragma once
// A progress dialog with a Cancel button as the sink of a transfer.

#include <cstdint>
#include <wx/progdlg.h>

#include "net/http_download.h"
#include "net/progress_pacer.h"

class wxButton;

class DownloadProgressDialog : public DownloadProgress, public wxProgressDialog {
public:
    // `clockMs` is a monotonic clock in milliseconds (wrapping at 32 bits is fine): the pacing
    // must not freeze when the wall clock is stepped back.
    using Clock = uint32_t (*)();
    DownloadProgressDialog(const wxString& title, const wxString& message, Clock clockMs);
    // The dialog's Cancel button, for a caller that labels it itself.
    wxButton* CancelButton();
    // Shows the percentage, paced (see ProgressPacer). False once Cancel was pressed.
    bool Show(uint32_t total, uint32_t now) override;

private:
    ProgressPacer m_pacer;
    Clock m_clockMs;
};
