// The floor the benchmarks compare Quietlight with: the least a wxGTK tray program can be.
// A hidden frame, a tray icon drawn in code and a one-second timer that does nothing; no
// environment tweaks, so the toolkit loads whatever it loads by default.

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/taskbar.h>
#include <wx/timer.h>

namespace {

wxIcon MakeIcon() {
    wxBitmap bitmap(16, 16, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawCircle(8, 8, 5);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "bare tray"), m_timer(this) {
        m_icon.SetIcon(wxBitmapBundle::FromBitmap(MakeIcon()), "bare tray");
        Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
        m_timer.Start(1000, wxTIMER_CONTINUOUS);
    }
    ~BareFrame() override { m_icon.RemoveIcon(); }

private:
    wxTaskBarIcon m_icon;
    wxTimer m_timer;
};

class BareApp : public wxApp {
public:
    bool OnInit() override {
        // Never shown: the program exists only as its icon and its timer.
        SetTopWindow(new BareFrame);
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareApp);
