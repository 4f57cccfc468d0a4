/*
 * Turns the reports of a transfer into a modal percentage dialog. Each report passes through the
 * pacer, which picks a redraw, a mere round of event handling or nothing, and the returned flag
 * tells the transfer whether to go on.
 */
#include "net/download_progress_dialog.h"

#include <wx/button.h>
#include <wx/evtloop.h>

DownloadProgressDialog::DownloadProgressDialog(const wxString& title, const wxString& message,
                                               Clock clockMs)
    : wxProgressDialog(title, message, 100, nullptr,
                       wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE),
      m_clockMs(clockMs) {}

wxButton* DownloadProgressDialog::CancelButton() {
    return wxDynamicCast(FindWindow(wxID_CANCEL), wxButton);
}

bool DownloadProgressDialog::Show(uint32_t total, uint32_t now) {
    int percent = 0;
    switch (m_pacer.Next(total, now, m_clockMs(), percent)) {
        case ProgressPacer::kRedraw:
            return Update(percent, wxEmptyString);
        case ProgressPacer::kPollCancel:
            // The size is not known: the bar stays where it is, but Cancel must still work.
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
            return !WasCancelled();
        // A report that draws nothing still returns the cancel state, so a press already handled
        // is not missed.
        case ProgressPacer::kNothing:
            break;
    }
    return !WasCancelled();
}
