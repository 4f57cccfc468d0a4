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

} // namespace

DesktopBackends MakeDesktopBackends(const SessionBackend& backend) {
    DesktopBackends made;
    const IdleKind idle = backend.idle->kind;
    std::shared_ptr<WaylandIdleWatch> wayland = WaylandIdleWatch::Open(idle);
    made.platform = MakeDesktopDimPlatform(idle, wayland);
    if (wayland)
        made.inputWake = std::make_unique<WaylandInputWake>(wayland);
    else if (idle == IdleKind::MutterIdleMonitor)
        made.inputWake = MakeMutterInputWake();
    else
        made.inputWake = MakeX11InputWake();
    if (CanDim(backend)) made.overlay = backend.overlay;
    return made;
}
