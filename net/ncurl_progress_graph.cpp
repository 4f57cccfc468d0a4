#include "net/ncurl_progress_graph.h"

#include <wx/evtloop.h>

namespace {

// Redraws a person can follow; a press of Cancel is seen within this time as well.
constexpr long kRedrawIntervalMs = 100;

} // namespace

int ProgressPercent(uint32_t total, uint32_t now) {
    if (total == 0) return 0;
    const uint64_t percent = uint64_t(now) * 100 / total;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

NCurlProgressGraph::NCurlProgressGraph(const wxString& title, const wxString& message)
    : wxProgressDialog(title, message, 100, nullptr,
                       wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE) {
    Fit();
}

bool NCurlProgressGraph::Show(uint32_t total, uint32_t now) {
    const bool due = !m_updated || m_sinceUpdate.Time() >= kRedrawIntervalMs;
    if (total == 0) {
        // The size is not known: the bar stays where it is, but Cancel must still work.
        return due ? !CancelPending() : !WasCancelled();
    }
    const int percent = ProgressPercent(total, now);
    const bool finishing = percent == 100 && m_lastPercent != 100;
    if (!due && !finishing) return !WasCancelled();
    m_lastPercent = percent;
    m_updated = true;
    m_sinceUpdate.Start();
    return Update(percent, wxEmptyString);
}

bool NCurlProgressGraph::CancelPending() {
    m_updated = true;
    m_sinceUpdate.Start();
    // Lets the dialog see a click on Cancel without redrawing its bar.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    return WasCancelled();
}
