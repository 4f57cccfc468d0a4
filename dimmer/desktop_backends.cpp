#include "dimmer/desktop_backends.h"

#include "dimmer/wayland_idle_watch.h"

namespace {

// The next input as the compositor's idle notifications tell it.
class WaylandInputWake : public InputWake {
public:
    explicit WaylandInputWake(std::shared_ptr<WaylandIdleWatch> watch) : m_watch(std::move(watch)) {}
    ~WaylandInputWake() override { Disarm(); }
    bool Arm(std::function<void()> onInput) override { return m_watch->ArmWake(std::move(onInput)); }
    void Disarm() override { m_watch->DisarmWake(); }

private:
    std::shared_ptr<WaylandIdleWatch> m_watch;
};

// The idle alarm as the compositor's notification for the delay tells it.
class WaylandIdleAlarm : public IdleAlarm {
public:
    explicit WaylandIdleAlarm(std::shared_ptr<WaylandIdleWatch> watch) : m_watch(std::move(watch)) {}
    ~WaylandIdleAlarm() override { Stop(); }
    bool Watch(std::uint32_t delayMs, std::function<void()> onIdle) override {
        m_watch->WatchDelay(delayMs, std::move(onIdle));
        return true;
    }
    void Stop() override { m_watch->StopWatching(); }

private:
    std::shared_ptr<WaylandIdleWatch> m_watch;
};

} // namespace

DesktopBackends MakeDesktopBackends(const SessionBackend& backend) {
    DesktopBackends made;
    const IdleKind idle = backend.idle->kind;
    std::shared_ptr<WaylandIdleWatch> wayland = WaylandIdleWatch::Open(idle);
    made.platform = MakeDesktopDimPlatform(idle, wayland);
    if (wayland) {
        made.inputWake = std::make_unique<WaylandInputWake>(wayland);
        made.idleAlarm = std::make_unique<WaylandIdleAlarm>(wayland);
    } else if (idle == IdleKind::MutterIdleMonitor) {
        made.inputWake = MakeMutterInputWake();
        made.idleAlarm = MakeMutterIdleAlarm();
    } else {
        made.inputWake = MakeX11InputWake();
        // Only where the idle time is the X server's: the alarm must watch the same clock.
        if (idle == IdleKind::X11ScreenSaver) made.idleAlarm = MakeX11IdleAlarm();
    }
    if (CanDim(backend)) made.overlay = backend.overlay;
    return made;
}
