#include "dimmer/dimmer.h"

#include <gdk/gdk.h>
#include <wx/cursor.h>

#include "base/app_names.h"
#include "base/settings.h"
#include "dimmer/dim_decision.h"
#include "dimmer/overlay_fade.h"

namespace {

// How long after "Dim Now" input still counts as part of the command: the release of the key
// or button that chose it arrives some 50 ms after the handler ran.
constexpr std::uint32_t kDimNowInputGraceMs = 400;

// A resizable border is what lets a window manager make a frame full screen; full-screen mode
// drops it again.
constexpr long kOverlayStyle = wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxRESIZE_BORDER;

// Black and translucent at `opacity`. Translucency has to be chosen before the window is first
// shown.
void PrepareOverlay(wxFrame& overlay, int opacity) {
    overlay.SetBackgroundColour(*wxBLACK);
    overlay.SetTransparent(static_cast<wxByte>(opacity));
}

} // namespace

// Created in two steps, so that the placement can set the window up before it is first shown
// (a layer-shell surface must be declared one before it is mapped).
void Dimmer::CreateOverlay(wxFrame& overlay, wxWindow* parent) {
    overlay.Create(parent, wxID_ANY, kAppName, wxDefaultPosition, wxDefaultSize, kOverlayStyle,
                   "frame");
    if (m_placement) m_placement->prepare(overlay);
    PrepareOverlay(overlay, m_opacity);
}

Dimmer::Dimmer(DesktopBackends backends, const Settings& settings)
    : wxFrame(),
      m_opacity(settings.opacity),
      m_askAgain(),
      m_fadeMs(static_cast<std::uint32_t>(settings.fadeMs)),
      m_fadeStep(),
      m_platform(std::move(backends.platform)),
      m_inputWake(std::move(backends.inputWake)),
      m_idleAlarm(std::move(backends.idleAlarm)),
      m_placement(backends.overlay),
      m_monitorWatch([this] { OnMonitorsChanged(); }) {
    CreateOverlay(*this, nullptr);
    m_watch.delayMs = static_cast<std::uint32_t>(settings.delaySeconds) * 1000u;
    m_watch.inputWake = m_inputWake != nullptr;

    m_askAgain.SetOwner(this, wxID_ANY);
    m_fadeStep.SetOwner(this, wxID_ANY);
    Bind(wxEVT_CLOSE_WINDOW, &Dimmer::OnClose, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Decide(); }, m_askAgain.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFadeStep(); }, m_fadeStep.GetId());
    BindOverlayInput(*this);
    // Sources that notify start watching now, before any "Dim Now" can come.
    WatchIdle();
    m_platform->SetOnHoldChanged([this] { Decide(); });
    m_pause.SetOnEnd([this] { Decide(); });
    // The first decision once the program is up: the user may be idle past the delay already.
    CallAfter([this] { Decide(); });
    // The frame is not shown here at all: a full-screen flash at every start would be seen.
}

Dimmer::~Dimmer() {
    // No callback may reach a frame being destroyed.
    if (m_inputWake) m_inputWake->Disarm();
    if (m_idleAlarm) m_idleAlarm->Stop();
    m_platform->SetOnHoldChanged(nullptr);
}

void Dimmer::ShowOverlay(std::uint32_t now, std::uint32_t inputGraceMs) {
    // Nothing can cover this desktop (said once at start-up).
    if (!m_placement) return;
    m_askAgain.Stop();
    const bool wasDimmed = m_watch.dimmed;
    m_watch.dimStart = now;
    m_watch.inputGraceMs = inputGraceMs;
    m_watch.dimmed = true;
    // A fade needs a compositor to show the steps between: without one (X11 alone) the overlay
    // is opaque whatever its opacity, and appears at once as it always did. A screen dimmed
    // already ("Dim Now" again) stays as it is.
    if (!wasDimmed && m_fadeMs > 0 && CanSetTransparent()) {
        m_fadeStart = now;
        m_fadeOpacity = FadeAt(0, m_fadeMs, m_opacity).opacity;
        m_fadeStep.Start(static_cast<int>(kFadeStepMs));
    }
    CoverMonitors();
    if (!ArmInputWake()) AskAgainAfter(kAskAgainMs);
}

void Dimmer::OnFadeStep() {
    if (!m_watch.dimmed) {
        m_fadeStep.Stop();
        return;
    }
    const FadeFrame frame = FadeAt(m_platform->GetTickCount() - m_fadeStart, m_fadeMs, m_opacity);
    if (frame.opacity != m_fadeOpacity) {
        m_fadeOpacity = frame.opacity;
        const auto alpha = static_cast<wxByte>(frame.opacity);
        SetTransparent(alpha);
        for (wxFrame* overlay : m_monitorOverlays) overlay->SetTransparent(alpha);
    }
    // The target reached, nothing runs until the next input.
    if (frame.done) m_fadeStep.Stop();
}

void Dimmer::HideOverlay() {
    m_watch.dimmed = false;
    // Lit at once, whatever the fade had reached.
    m_fadeStep.Stop();
    if (m_inputWake) m_inputWake->Disarm();
    HideOverlays();
    // Sent now rather than when the toolkit next flushes: the user is waiting for the screen.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

// One overlay per monitor, all at the same opacity: this frame on the first monitor, frames of
// its own on the others, made or destroyed as monitors come and go.
void Dimmer::CoverMonitors() {
    const std::vector<wxRect> monitors = CurrentMonitors();
    const std::size_t shown = m_overlaysShown ? m_covered.size() : 0;
    while (m_monitorOverlays.size() >= monitors.size()) {
        m_monitorOverlays.back()->Hide();
        m_monitorOverlays.back()->Destroy();
        m_monitorOverlays.pop_back();
    }
    while (m_monitorOverlays.size() + 1 < monitors.size()) {
        auto* overlay = new wxFrame();
        CreateOverlay(*overlay, this);
        BindOverlayInput(*overlay);
        m_monitorOverlays.push_back(overlay);
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        wxFrame& overlay = i == 0 ? *this : *m_monitorOverlays[i - 1];
        const int index = static_cast<int>(i);
        if (i < shown) {
            // Already shown: hiding and showing again would race with the window manager,
            // which clears the full-screen state of a window it sees withdrawn.
            if (m_covered[i] != monitors[i]) m_placement->move(overlay, index, monitors[i]);
            overlay.Raise();
        } else {
            // Every overlay takes the opacity in force as it is shown (the prompt sets only this
            // frame's at once), or the fade's while it runs.
            overlay.SetTransparent(static_cast<wxByte>(OpacityNow()));
            // No pointer over the overlay. Made at the first dimming rather than at start-up,
            // where it would hold up the tray icon for a cursor that may not be needed for hours.
            if (!m_blankCursor.IsOk()) m_blankCursor = wxCursor(wxCURSOR_BLANK);
            overlay.SetCursor(m_blankCursor);
            m_placement->show(overlay, index, monitors[i]);
        }
    }
    m_covered = monitors;
    m_overlaysShown = true;
}

void Dimmer::HideOverlays() {
    Hide();
    for (wxFrame* overlay : m_monitorOverlays) overlay->Hide();
    m_overlaysShown = false;
}

// While dimmed, the new layout is covered at once; otherwise at the next dimming.
void Dimmer::OnMonitorsChanged() {
    if (m_watch.dimmed) CoverMonitors();
}

bool Dimmer::ArmInputWake() {
    // Called straight from the toolkit's event dispatch: a deferred call would cost tens of
    // milliseconds behind the toolkit's own idle work.
    m_watch.inputWake = m_inputWake && m_inputWake->Arm([this] { OnInputWake(); });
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
    m_idleUnknown = !m_platform->GetIdleTime().has_value();
    ShowOverlay(m_platform->GetTickCount(), kDimNowInputGraceMs);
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
    m_idleUnknown = !decision.idleKnown;
    if (decision.action == DimAction::Dim)
        ShowOverlay(decision.now, 0);
    else if (decision.action == DimAction::Undim)
        HideOverlay();
    AskAgainAfter(decision.askAgainMs);
}

void Dimmer::AskAgainAfter(std::uint32_t ms) {
    if (ms > 0) m_askAgain.StartOnce(static_cast<int>(ms));
}

void Dimmer::WatchIdle() {
    m_watch.idleAlarm = m_idleAlarm && m_idleAlarm->Watch(m_watch.delayMs, [this] { Decide(); });
}

// Input that reaches any of the overlays.
void Dimmer::BindOverlayInput(wxFrame& overlay) {
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN,
                             wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN, wxEVT_MOUSEWHEEL})
        overlay.Bind(type, &Dimmer::OnOverlayInput, this);
    overlay.Bind(wxEVT_KEY_DOWN, &Dimmer::OnOverlayInput, this);
}

void Dimmer::OnOverlayInput(wxEvent& event) {
    event.Skip();
    if (!m_watch.dimmed || !m_idleUnknown) return;
    // The release of the key or button that chose "Dim Now" belongs to the command.
    if (m_platform->GetTickCount() - m_watch.dimStart <= m_watch.inputGraceMs) return;
    HideOverlay();
    // Lit again: what brings the next decision.
    Decide();
}

void Dimmer::OnClose(wxCloseEvent& event) {
    m_askAgain.Stop();
    m_fadeStep.Stop();
    if (m_idleAlarm) m_idleAlarm->Stop();
    event.Skip();
}

void Dimmer::SetDelay(int seconds) {
    m_watch.delayMs = static_cast<std::uint32_t>(seconds) * 1000u;
    // Watched from the answer; a delay that has passed already dims now.
    WatchIdle();
    Decide();
}

void Dimmer::SetOpacity(int opacity) {
    m_opacity = opacity;
    // During a fade its next step heads for the new opacity.
    if (!m_fadeStep.IsRunning()) SetTransparent(static_cast<wxByte>(opacity));
}
