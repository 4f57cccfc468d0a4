#pragma once
// Every monitor's overlay, all alike and at one opacity: made by the session's placement as
// monitors come, dropped as they go, shown together when the screen dims and hidden together
// when it lights again.

#include <memory>
#include <vector>
#include <wx/gdicmn.h>

#include "dimmer/monitor_overlay.h"
#include "dimmer/monitors.h"

struct OverlayPlacement;

class Overlays {
public:
    // `placement` null: this session cannot be dimmed, and nothing is ever shown. `onInput` is
    // told of the input that reaches any overlay.
    Overlays(const OverlayPlacement* placement, OverlayInputHandler onInput);
    ~Overlays();
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    // Whether there are overlays to dim with.
    bool CanCover() const { return m_placement != nullptr; }
    // Every monitor covered: each hidden overlay shown at the opacity in force, each shown one
    // moved to its monitor's area and raised above every window. While shown, the overlays
    // follow the monitors as they come, go, move or change size.
    void Cover();
    // All hidden at once (the caller flushes the display).
    void Hide();
    // The opacity of every overlay, shown or hidden, and of those shown later.
    void SetOpacity(int opacity);

private:
    void OnMonitorsChanged();

    const OverlayPlacement* m_placement;
    OverlayInputHandler m_onInput;
    // One per monitor, in the toolkit's order; and the monitors that the shown ones cover.
    std::vector<std::unique_ptr<MonitorOverlay>> m_overlays;
    std::vector<wxRect> m_covered;
    bool m_shown = false;
    int m_opacity = 0;
    MonitorWatch m_monitorWatch;
};
