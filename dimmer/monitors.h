#pragma once
// The monitors of the display, and word when they change (a laptop docked, a projector plugged
// in): the overlay covers each of them.

#include <functional>
#include <vector>
#include <wx/gdicmn.h>

// Each monitor's area in screen coordinates, in the toolkit's order; one area covering the
// whole display when the toolkit cannot tell.
std::vector<wxRect> CurrentMonitors();

// Calls `onChange` from the event loop whenever a monitor comes, goes, moves or changes size,
// for as long as it lives.
class MonitorWatch {
public:
    explicit MonitorWatch(std::function<void()> onChange);
    ~MonitorWatch();
    MonitorWatch(const MonitorWatch&) = delete;
    MonitorWatch& operator=(const MonitorWatch&) = delete;

private:
    static void OnChanged(void* screen, void* self);

    std::function<void()> m_onChange;
    void* m_screen = nullptr;
    unsigned long m_handler = 0;
};
