#pragma once
// The dimmer: it watches the idle time and covers every monitor with its overlays after the idle
// delay, rising from clear to the opacity over the fade, and lights the screen at once at the
// first input.

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/event.h>
#include <wx/timer.h>

#include "dimmer/desktop_backends.h"
#include "dimmer/dim_decision.h"
#include "dimmer/dim_pause.h"
#include "dimmer/overlays.h"

struct Settings;

class Dimmer {
public:
    // `backends.overlay` null: this session cannot be dimmed; the menu works all the same. The
    // delay, the opacity and the fade length of `settings` are in range. `onPauseChanged` is told
    // of every start and end of the user's pause (the tray's tooltip and menu follow it).
    Dimmer(DesktopBackends backends, const Settings& settings,
           std::function<void()> onPauseChanged);
    ~Dimmer();
    Dimmer(const Dimmer&) = delete;
    Dimmer& operator=(const Dimmer&) = delete;

    // Dims at once, whatever the idle time and the inhibitors; the next input undims.
    void DimNow();
    // A new idle delay, watched from now on.
    void SetDelay(int seconds);
    // A new opacity: at once where no fade runs (a fade heads for it).
    void SetOpacity(int opacity);

    // The user's pause of idle dimming.
    DimPause& Pause() { return m_pause; }

    // This session has an overlay to dim with.
    bool CanDim() const { return m_overlays.CanCover(); }

private:
    // Input that reaches an overlay; it ends a dimming only when the desktop cannot tell the
    // idle time (otherwise the input wake-up, or the decision asked again, sees the input).
    void OnOverlayInput();
    void OnInputWake();
    // The decision, run at each event that can change it; it arms what brings the next one.
    void Decide();
    // The idle system's alarm for the current delay, where it has one.
    void WatchIdle();
    void AskAgainAfter(std::uint32_t ms);
    // False where the desktop cannot report the next input (the decision is then asked again).
    bool ArmInputWake();
    void Dim(std::uint32_t now, std::uint32_t inputGraceMs);
    void Undim();
    // One step of the fade: every overlay takes the opacity due now.
    void OnFadeStep();

    // Declared first, gone last: the platform asks it, and it calls back into this object.
    std::unique_ptr<IdleSystem> m_idle;
    std::unique_ptr<DimPlatform> m_platform;
    // Dimmed or not, since when, the delay, what calls the decision, and the fade. The windows'
    // own shown state is unreliable after a full-screen show and hide on GTK.
    DimWatchState m_watch;
    // One-shot: set only when nothing else will call the decision in time (see DimDecision).
    wxTimer m_askAgain;
    // Runs only during a fade.
    wxTimer m_fadeStep;
    // The first decision once the event loop runs.
    wxEvtHandler m_calls;
    Overlays m_overlays;
    DimPause m_pause{[this] { return m_platform->GetTickCount(); }};
};
