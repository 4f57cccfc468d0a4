#pragma once
// The dimmer: borderless, black, translucent, always-on-top frames covering every monitor (this
// frame the first, frames of its own the others), hidden most of the time, shown after the idle
// delay, rising from clear to the opacity over the fade, and hidden at once at the first input.

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/cursor.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "dimmer/desktop_backends.h"
#include "dimmer/dim_decision.h"
#include "dimmer/dim_pause.h"
#include "dimmer/dim_platform.h"
#include "dimmer/idle_alarm.h"
#include "dimmer/input_wake.h"
#include "dimmer/monitors.h"

struct Settings;

class Dimmer : public wxFrame {
public:
    // `backends.overlay` null: this session cannot be dimmed; the menu works all the same. The
    // delay, the opacity and the fade length of `settings` are in range.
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

    bool IsDimmed() const { return m_watch.dimmed; }
    // This session has an overlay to dim with.
    bool CanDim() const { return m_placement != nullptr; }

private:
    void OnClose(wxCloseEvent& event);
    // Input that reaches the overlay itself; it ends a dimming only when the desktop cannot tell
    // the idle time (otherwise the input wake-up, or the decision asked again, sees the input).
    void OnOverlayInput(wxEvent& event);
    void BindOverlayInput(wxFrame& overlay);
    void OnInputWake();
    // The decision, run at each event that can change it; it arms what brings the next one.
    void Decide();
    // The idle source's alarm for the current delay, where it has one.
    void WatchIdle();
    void AskAgainAfter(std::uint32_t ms);
    // False where the desktop cannot report the next input (the decision is then asked again).
    bool ArmInputWake();
    void CoverMonitors();
    void HideOverlays();
    void OnMonitorsChanged();
    void ShowOverlay(std::uint32_t now, std::uint32_t inputGraceMs);
    void HideOverlay();
    // One step of the fade: every shown overlay takes the opacity due now.
    void OnFadeStep();
    // The opacity a newly shown overlay takes: the fade's current one while it runs.
    int OpacityNow() const { return m_fadeStep.IsRunning() ? m_fadeOpacity : m_opacity; }
    // Creates `overlay` (made with its default constructor) as an overlay frame.
    void CreateOverlay(wxFrame& overlay, wxWindow* parent);

    // Dimmed or not, since when, the delay, and what calls the decision. The window's own shown
    // state is unreliable after a full-screen show and hide on GTK.
    DimWatchState m_watch;
    int m_opacity;
    // One-shot: set only when nothing else will call the decision in time (see DimDecision).
    wxTimer m_askAgain;

    // The fade: its length (0: none), and while it runs its step timer, when it began (tick
    // count) and the opacity the shown overlays have. The timer runs only during a fade.
    std::uint32_t m_fadeMs;
    wxTimer m_fadeStep;
    std::uint32_t m_fadeStart = 0;
    int m_fadeOpacity = 0;

    std::unique_ptr<DimPlatform> m_platform;
    std::unique_ptr<InputWake> m_inputWake;
    std::unique_ptr<IdleAlarm> m_idleAlarm;
    const OverlayPlacement* m_placement;
    // The overlays of the second and later monitors, children of this frame; and the monitors
    // that the shown overlays cover.
    std::vector<wxFrame*> m_monitorOverlays;
    std::vector<wxRect> m_covered;
    bool m_overlaysShown = false;
    // The blank pointer of the overlays, made when they are first shown.
    wxCursor m_blankCursor;
    MonitorWatch m_monitorWatch;
    bool m_idleUnknown = false;  // the last idle query had no answer
    DimPause m_pause{[this] { return m_platform->GetTickCount(); }};
};
