// The idle alarm of GNOME sessions: an idle watch of Mutter's idle monitor at the delay, which
// the monitor fires each time the idle time reaches it.

#include "dimmer/idle_alarm.h"
#include "dimmer/mutter_watch.h"

namespace {

class MutterIdleAlarm : public IdleAlarm {
public:
    bool Watch(std::uint32_t delayMs, std::function<void()> onIdle) override {
        return m_watch.Add(delayMs, std::move(onIdle));
    }
    void Stop() override { m_watch.Remove(); }

private:
    MutterWatch m_watch{MutterWatch::Kind::Idle};
};

} // namespace

std::unique_ptr<IdleAlarm> MakeMutterIdleAlarm() { return std::make_unique<MutterIdleAlarm>(); }
