// The idle system of X11 sessions. The idle time is the screen-saver extension's; the alarm at
// the delay is the SYNC extension's on the IDLETIME counter, which the server fires the moment
// the idle time reaches the delay, and again after each later input followed by a full delay.
//
// The first input after the alarm is told as well. The caller reads the idle time when told, and
// dims; only then can it ask for the input that ends the dimming, and an input in between
// (a key a few milliseconds after the delay) would be seen by neither: the dimming would stay
// until the next one. Armed before the caller reads anything, the second alarm misses
// nothing: an input before it shows in that reading, any later one fires it, and the caller
// is called again to find the input newer than its dimming.
//
// The wake-up is a third alarm on the same counter: it fires when the idle time falls back
// below 1 ms, that is at the next keyboard or mouse input of any device.

#include "dimmer/x11/x11_idle_system.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "dimmer/x11/x11_idle_counter_alarm.h"
#include "dimmer/x11/x11_idle_time.h"

namespace {

// A copy: the callback may watch again or stop.
void Tell(const std::function<void()>& callback) {
    std::function<void()> copy = callback;
    if (copy) copy();
}

class X11IdleSystem : public IdleSystem {
public:
    explicit X11IdleSystem(Display* display) { m_hasIdleTime = m_idleTime.Open(display); }
    ~X11IdleSystem() override {
        DisarmWake();
        StopWatching();
    }

    std::optional<std::uint32_t> IdleTime() override {
        std::uint32_t idle = 0;
        if (m_idleTime.Query(idle)) return idle;
        return std::nullopt;
    }

    bool WatchDelay(std::uint32_t delayMs, std::function<void()> onIdle) override {
        m_firstInput.Disarm();
        m_onIdle = std::move(onIdle);
        if (m_hasIdleTime &&
            m_alarm.Arm(X11IdleCounterAlarm::Crossing::Reaches, delayMs, [this] { OnIdle(); }))
            return true;
        m_onIdle = nullptr;
        return false;
    }

    void StopWatching() override {
        m_alarm.Disarm();
        m_firstInput.Disarm();
        m_onIdle = nullptr;
    }

    bool ArmWake(std::function<void()> onInput) override {
        m_onInput = std::move(onInput);
        if (m_wake.Arm(X11IdleCounterAlarm::Crossing::FallsBelow, 1, [this] { OnInput(); }))
            return true;
        m_onInput = nullptr;
        return false;
    }

    void DisarmWake() override {
        m_onInput = nullptr;
        m_wake.Disarm();
    }

private:
    void OnIdle() {
        // One call at the first input, then spent until the next time the delay is reached.
        m_firstInput.Arm(X11IdleCounterAlarm::Crossing::FallsBelow, 1, [this] {
            m_firstInput.Disarm();
            Tell(m_onIdle);
        });
        Tell(m_onIdle);
    }

    void OnInput() {
        // Spent: one call per arming, and the callback may arm again.
        std::function<void()> onInput = std::move(m_onInput);
        m_onInput = nullptr;
        if (onInput) onInput();
    }

    X11IdleTime m_idleTime;
    bool m_hasIdleTime = false;
    X11IdleCounterAlarm m_alarm;
    X11IdleCounterAlarm m_firstInput;
    std::function<void()> m_onIdle;
    X11IdleCounterAlarm m_wake;
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<IdleSystem> MakeX11IdleSystem() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return std::make_unique<X11IdleSystem>(GDK_DISPLAY_XDISPLAY(display));
}
