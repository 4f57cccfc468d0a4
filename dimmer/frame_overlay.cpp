#include "dimmer/frame_overlay.h"

#include <wx/cursor.h>

#include "base/app_names.h"

namespace {

// A resizable border is what lets a window manager make a frame full screen; full-screen mode
// drops it again.
constexpr long kOverlayStyle = wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxRESIZE_BORDER;

// `apply` on each kind of input that ends a dimming: the pointer, its buttons, the wheel, a key.
template <typename Apply>
void ForEachInputEvent(Apply apply) {
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN,
                             wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN, wxEVT_MOUSEWHEEL})
        apply(type);
    apply(wxEVT_KEY_DOWN);
}

class FrameOverlay : public MonitorOverlay {
public:
    // Created in two steps, so that the placement can set the window up before it is first shown
    // (a layer-shell surface must be declared one before it is mapped).
    FrameOverlay(const FramePlacing& placing, OverlayInputHandler onInput)
        : m_placing(placing), m_onInput(std::move(onInput)), m_frame(new wxFrame()) {
        m_frame->Create(nullptr, wxID_ANY, kAppName, wxDefaultPosition, wxDefaultSize,
                        kOverlayStyle, "frame");
        m_placing.prepare(*m_frame);
        m_frame->SetBackgroundColour(*wxBLACK);
        ForEachInputEvent(
            [this](const auto& type) { m_frame->Bind(type, &FrameOverlay::OnInput, this); });
        // The frame is not shown here: a full-screen flash at every start would be seen.
    }

    ~FrameOverlay() override {
        // No input reaches this object from the frame, whose deletion the toolkit defers.
        ForEachInputEvent(
            [this](const auto& type) { m_frame->Unbind(type, &FrameOverlay::OnInput, this); });
        m_frame->Hide();
        m_frame->Destroy();
    }
    FrameOverlay(const FrameOverlay&) = delete;
    FrameOverlay& operator=(const FrameOverlay&) = delete;

    void Show(int index, const wxRect& area, int opacity) override {
        // Translucency has to be chosen before the window is shown.
        SetOpacity(opacity);
        // No pointer over the overlay. Made at the first dimming rather than at start-up, where
        // it would hold up the tray icon for a cursor that may not be needed for hours.
        if (!m_blankCursor.IsOk()) m_blankCursor = wxCursor(wxCURSOR_BLANK);
        m_frame->SetCursor(m_blankCursor);
        m_placing.show(*m_frame, index, area);
    }

    void Move(int index, const wxRect& area) override { m_placing.move(*m_frame, index, area); }

    void SetOpacity(int opacity) override {
        m_frame->SetTransparent(static_cast<wxByte>(opacity));
    }

    void Raise() override { m_frame->Raise(); }

    void Hide() override { m_frame->Hide(); }

private:
    void OnInput(wxEvent& event) {
        event.Skip();
        if (m_onInput) m_onInput();
    }

    const FramePlacing& m_placing;
    OverlayInputHandler m_onInput;
    // Deleted by the toolkit once destroyed.
    wxFrame* m_frame;
    wxCursor m_blankCursor;
};

} // namespace

std::unique_ptr<MonitorOverlay> MakeFrameOverlay(const FramePlacing& placing,
                                                 OverlayInputHandler onInput) {
    return std::make_unique<FrameOverlay>(placing, std::move(onInput));
}
