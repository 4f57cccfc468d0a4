// The idle alarm of X11 sessions: the SYNC extension's alarm on the IDLETIME counter, at the
// delay. The server fires it the moment the idle time reaches the delay, and again after each
// later input followed by a full delay.

#include "dimmer/idle_alarm.h"
#include "dimmer/x11_idle_counter_alarm.h"

namespace {

class X11IdleAlarm : public IdleAlarm {
public:
    bool Watch(std::uint32_t delayMs, std::function<void()> onIdle) override {
        return m_alarm.Arm(X11IdleCounterAlarm::Crossing::Reaches, delayMs, std::move(onIdle));
    }
    void Stop() override { m_alarm.Disarm(); }

private:
    X11IdleCounterAlarm m_alarm;
};

} // namespace

std::unique_ptr<IdleAlarm> MakeX11IdleAlarm() { return std::make_unique<X11IdleAlarm>(); }
