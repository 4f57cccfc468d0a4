// Input wake-up from the X server's SYNC extension: an alarm on the IDLETIME system counter
// fires when the idle time falls back below 1 ms, that is at the next keyboard or mouse input of
// any device.

#include "dimmer/input_wake.h"
#include "dimmer/x11_idle_counter_alarm.h"

namespace {

class X11InputWake : public InputWake {
public:
    ~X11InputWake() override { Disarm(); }

    bool Arm(std::function<void()> onInput) override {
        m_onInput = std::move(onInput);
        if (m_alarm.Arm(X11IdleCounterAlarm::Crossing::FallsBelow, 1, [this] { OnInput(); }))
            return true;
        m_onInput = nullptr;
        return false;
    }

    void Disarm() override {
        m_onInput = nullptr;
        m_alarm.Disarm();
    }

private:
    void OnInput() {
        // Spent: one call per arming, and the callback may arm again.
        std::function<void()> onInput = std::move(m_onInput);
        m_onInput = nullptr;
        if (onInput) onInput();
    }

    X11IdleCounterAlarm m_alarm;
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<InputWake> MakeX11InputWake() { return std::make_unique<X11InputWake>(); }
