// The idle alarm of X11 sessions: the SYNC extension's alarm on the IDLETIME counter, at the
// delay. The server fires it the moment the idle time reaches the delay, and again after each
// later input followed by a full delay.
//
// The first input after it is told as well. The caller reads the idle time when told, and
// dims; only then can it ask for the input that ends the dimming, and an input in between
// (a key a few milliseconds after the delay) would be seen by neither: the dimming would stay
// until the next one. Armed before the caller reads anything, the second alarm misses
// nothing: an input before it shows in that reading, any later one fires it, and the caller
// is called again to find the input newer than its dimming.

#include "dimmer/idle_alarm.h"
#include "dimmer/x11_idle_counter_alarm.h"

namespace {

class X11IdleAlarm : public IdleAlarm {
public:
    bool Watch(std::uint32_t delayMs, std::function<void()> onIdle) override {
        m_firstInput.Disarm();
        m_onIdle = std::move(onIdle);
        if (m_alarm.Arm(X11IdleCounterAlarm::Crossing::Reaches, delayMs, [this] { OnIdle(); }))
            return true;
        m_onIdle = nullptr;
        return false;
    }
    void Stop() override {
        m_alarm.Disarm();
        m_firstInput.Disarm();
        m_onIdle = nullptr;
    }

private:
    void OnIdle() {
        // One call at the first input, then spent until the next time the delay is reached.
        m_firstInput.Arm(X11IdleCounterAlarm::Crossing::FallsBelow, 1, [this] {
            m_firstInput.Disarm();
            Tell();
        });
        Tell();
    }
    void Tell() {
        // A copy: the callback may watch again or stop.
        std::function<void()> onIdle = m_onIdle;
        if (onIdle) onIdle();
    }

    X11IdleCounterAlarm m_alarm;
    X11IdleCounterAlarm m_firstInput;
    std::function<void()> m_onIdle;
};

} // namespace

std::unique_ptr<IdleAlarm> MakeX11IdleAlarm() { return std::make_unique<X11IdleAlarm>(); }
