#include "dimmer/dimmer.h"

#include <gdk/gdk.h>

#include "base/settings.h"
#include "dimmer/overlay_fade.h"

namespace {

// How long after "Dim Now" input still counts as part of the command: the release of the key
// or button that chose it arrives some 50 ms after the handler ran.
constexpr std::uint32_t kDimNowInputGraceMs = 400;

// A fade needs a compositor to show the steps between: without one (X11 alone) the overlay is
// opaque whatever its opacity.
bool CompositorShowsTranslucency() {
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

} // namespace

Dimmer::Dimmer(DesktopBackends backends, const Settings& settings,
               std::function<void()> onPauseChanged)
    : m_idle(std::move(backends.idle)),
      m_platform(std::move(backends.platform)),
      m_overlays(backends.overlay, [this] { OnOverlayInput(); }) {
    m_watch.delayMs = static_cast<std::uint32_t>(settings.delaySeconds) * 1000u;
    m_watch.opacity = settings.opacity;
    m_watch.fadeMs = static_cast<std::uint32_t>(settings.fadeMs);
    // Until an arming says otherwise.
    m_watch.inputWake = true;
    m_overlays.SetOpacity(m_watch.opacity);

    m_askAgain.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Decide(); });
    m_fadeStep.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFadeStep(); });
    // Sources that notify start watching now, before any "Dim Now" can come.
    WatchIdle();
    m_platform->SetOnHoldChanged([this] { Decide(); });
    m_pause.SetOnChange(std::move(onPauseChanged));
    m_pause.SetOnEnd([this] { Decide(); });
    // The first decision once the program is up: the user may be idle past the delay already.
    m_calls.CallAfter([this] { Decide(); });
}

Dimmer::~Dimmer() {
    // No callback may reach a dimmer being destroyed.
    m_askAgain.Stop();
    m_fadeStep.Stop();
    m_idle->DisarmWake();
    m_idle->StopWatching();
    m_platform->SetOnHoldChanged(nullptr);
}

void Dimmer::Dim(std::uint32_t now, std::uint32_t inputGraceMs) {
    // Nothing can cover this desktop (said once at start-up).
    if (!m_overlays.CanCover()) return;
    m_askAgain.Stop();
    const bool wasDimmed = m_watch.dimmed;
    m_watch.dimStart = now;
    m_watch.inputGraceMs = inputGraceMs;
    m_watch.dimmed = true;
    // Without a compositor the overlay appears at once as it always did. A screen dimmed already
    // ("Dim Now" again) stays as it is.
    if (!wasDimmed) {
        if (m_watch.fadeMs > 0 && CompositorShowsTranslucency()) {
            m_watch.fading = true;
            m_watch.fadeStart = now;
            m_watch.fadeOpacity = FadeAt(0, m_watch.fadeMs, m_watch.opacity).opacity;
            m_overlays.SetOpacity(m_watch.fadeOpacity);
            m_fadeStep.Start(static_cast<int>(kFadeStepMs));
        } else {
            m_overlays.SetOpacity(m_watch.opacity);
        }
    }
    m_overlays.Cover();
    if (!ArmInputWake()) AskAgainAfter(kAskAgainMs);
}

void Dimmer::OnFadeStep() {
    if (!m_watch.dimmed || !m_watch.fading) {
        m_fadeStep.Stop();
        return;
    }
    const FadeFrame frame =
        FadeAt(m_platform->GetTickCount() - m_watch.fadeStart, m_watch.fadeMs, m_watch.opacity);
    if (frame.opacity != m_watch.fadeOpacity) {
        m_watch.fadeOpacity = frame.opacity;
        m_overlays.SetOpacity(frame.opacity);
    }
    // The target reached, nothing runs until the next input.
    if (frame.done) {
        m_watch.fading = false;
        m_fadeStep.Stop();
    }
}

void Dimmer::Undim() {
    m_watch.dimmed = false;
    // Lit at once, whatever the fade had reached.
    m_watch.fading = false;
    m_fadeStep.Stop();
    m_idle->DisarmWake();
    m_overlays.Hide();
    // Sent now rather than when the toolkit next flushes: the user is waiting for the screen.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

bool Dimmer::ArmInputWake() {
    // Called straight from the toolkit's event dispatch: a deferred call would cost tens of
    // milliseconds behind the toolkit's own idle work.
    m_watch.inputWake = m_idle->ArmWake([this] { OnInputWake(); });
    return m_watch.inputWake;
}

// Input while dimmed: the decision at once. Input that does not undim (the release of the key
// that chose "Dim Now") leaves the watch armed for the next.
void Dimmer::OnInputWake() {
    if (!m_watch.dimmed) return;
    Decide();
    if (m_watch.dimmed) ArmInputWake();
}

void Dimmer::DimNow() {
    m_watch.idleUnknown = !m_platform->GetIdleTime().has_value();
    Dim(m_platform->GetTickCount(), kDimNowInputGraceMs);
}

void Dimmer::Decide() {
    if (!m_watch.dimmed && !m_pause.IdleDimAllowed(m_watch.delayMs)) {
        // Paused: the pause's end calls again. Just after it the idle clock counts from its end,
        // so the next call comes when a full delay has passed since.
        AskAgainAfter(m_pause.MsUntilIdleDimAllowed(m_watch.delayMs));
        return;
    }
    m_askAgain.Stop();
    const DimDecision decision = DecideDimming(m_watch, *m_platform);
    m_watch.idleUnknown = !decision.idleKnown;
    if (decision.action == DimAction::Dim)
        Dim(decision.now, 0);
    else if (decision.action == DimAction::Undim)
        Undim();
    AskAgainAfter(decision.askAgainMs);
}

void Dimmer::AskAgainAfter(std::uint32_t ms) {
    if (ms > 0) m_askAgain.StartOnce(static_cast<int>(ms));
}

void Dimmer::WatchIdle() {
    m_watch.idleAlarm = m_idle->WatchDelay(m_watch.delayMs, [this] { Decide(); });
}

void Dimmer::OnOverlayInput() {
    if (!m_watch.dimmed || !m_watch.idleUnknown) return;
    // The release of the key or button that chose "Dim Now" belongs to the command.
    if (m_platform->GetTickCount() - m_watch.dimStart <= m_watch.inputGraceMs) return;
    Undim();
    // Lit again: what brings the next decision.
    Decide();
}

void Dimmer::SetDelay(int seconds) {
    m_watch.delayMs = static_cast<std::uint32_t>(seconds) * 1000u;
    // Watched from the answer; a delay that has passed already dims now.
    WatchIdle();
    Decide();
}

void Dimmer::SetOpacity(int opacity) {
    m_watch.opacity = opacity;
    // During a fade its next step heads for the new opacity.
    if (!m_watch.fading) m_overlays.SetOpacity(opacity);
}
