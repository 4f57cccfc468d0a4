#pragma once
// The dimmer: borderless, black, translucent, always-on-top frames covering every monitor (this
// frame the first, frames of its own the others), hidden most of the time, shown after the idle
// delay and hidden at the first input.

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/frame.h>
#include <wx/timer.h>

#include "dimmer/desktop_backends.h"
#include "dimmer/dim_decision.h"
#include "dimmer/dim_pause.h"
#include "dimmer/dim_platform.h"
#include "dimmer/input_wake.h"
#include "dimmer/monitors.h"

struct Settings;

class Dimmer : public wxFrame {
public:
    // `backends.overlay` null: this session cannot be dimmed; the menu works all the same. The
    // delay and the opacity of `settings` are in range.
    Dimmer(DesktopBackends backends, const Settings& settings);
    ~Dimmer() override;

    // Dims at once, whatever the idle time and the inhibitors; the next input undims.
    void DimNow();
    // A new idle delay, watched from now on.
    void SetDelay(int seconds);
    // A new opacity: this frame's at once, the other monitors' as they are next shown.
    void SetOpacity(int opacity);

    // The user's pause of idle dimming.
    DimPause& Pause() { return m_pause; }

    bool IsDimmed() const { return m_dimmed; }
    // This session has an overlay to dim with.
    bool CanDim() const { return m_placement != nullptr; }

private:
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    // Input that reaches the overlay itself; it ends a dimming only when the desktop cannot tell
    // the idle time (otherwise the next tick sees the input).
    void OnOverlayInput(wxEvent& event);
    void BindOverlayInput(wxFrame& overlay);
    void OnInputWake();
    void Decide();
    void ArmInputWake();
    void CoverMonitors();
    void HideOverlays();
    void OnMonitorsChanged();
    void ShowOverlay(std::uint32_t now, std::uint32_t inputGraceMs);
    void HideOverlay();
    // Creates `overlay` (made with its default constructor) as an overlay frame.
    void CreateOverlay(wxFrame& overlay, wxWindow* parent);

    std::uint32_t m_dimStart = 0;
    std::uint32_t m_delayMs = 0;
    int m_opacity;
    wxTimer m_timer;

    std::unique_ptr<DimPlatform> m_platform;
    std::unique_ptr<InputWake> m_inputWake;
    const OverlayPlacement* m_placement;
    // The window's own shown state is unreliable after a full-screen show and hide on GTK.
    bool m_dimmed = false;
    // The overlays of the second and later monitors, children of this frame; and the monitors
    // that the shown overlays cover.
    std::vector<wxFrame*> m_monitorOverlays;
    std::vector<wxRect> m_covered;
    bool m_overlaysShown = false;
    MonitorWatch m_monitorWatch;
    std::uint32_t m_inputGraceMs = 0;
    bool m_idleUnknown = false;  // the last idle query had no answer
    IdleEstimate m_idleEstimate;
    DimPause m_pause{[this] { return m_platform->GetTickCount(); }};
};
