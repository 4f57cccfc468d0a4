#include "dimmer/overlays.h"

#include <algorithm>

#include "dimmer/overlay_placement.h"

Overlays::Overlays(const OverlayPlacement* placement, OverlayInputHandler onInput)
    : m_placement(placement),
      m_onInput(std::move(onInput)),
      m_monitorWatch([this] { OnMonitorsChanged(); }) {
    // The first monitor's overlay is made at once, hidden: the toolkit takes it for the
    // program's top window, to which the prompts belong.
    if (m_placement) m_overlays.push_back(m_placement->make(m_onInput));
}

// The overlays go before the handler they tell.
Overlays::~Overlays() { m_overlays.clear(); }

void Overlays::Cover() {
    if (!m_placement) return;
    const std::vector<wxRect> monitors = CurrentMonitors();
    const std::size_t shown = m_shown ? std::min(m_covered.size(), m_overlays.size()) : 0;
    if (m_overlays.size() > monitors.size()) m_overlays.resize(monitors.size());
    while (m_overlays.size() < monitors.size()) m_overlays.push_back(m_placement->make(m_onInput));
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        MonitorOverlay& overlay = *m_overlays[i];
        const int index = static_cast<int>(i);
        if (i < shown) {
            // Already shown: hiding and showing again would race with the window manager,
            // which clears the full-screen state of a window it sees withdrawn.
            if (m_covered[i] != monitors[i]) overlay.Move(index, monitors[i]);
            overlay.Raise();
        } else {
            overlay.Show(index, monitors[i], m_opacity);
        }
    }
    m_covered = monitors;
    m_shown = true;
}

void Overlays::Hide() {
    for (const std::unique_ptr<MonitorOverlay>& overlay : m_overlays) overlay->Hide();
    m_shown = false;
}

void Overlays::SetOpacity(int opacity) {
    m_opacity = opacity;
    for (const std::unique_ptr<MonitorOverlay>& overlay : m_overlays) overlay->SetOpacity(opacity);
}

// While shown, the new layout is covered at once; otherwise at the next showing.
void Overlays::OnMonitorsChanged() {
    if (m_shown) Cover();
}
