// The idle system of GNOME sessions: the monitor's idle time, an idle watch at the delay (which
// the monitor fires each time the idle time reaches it), and a user-active watch for the wake-up,
// which fires once at the next input of any device, whichever window it goes to. Under XWayland
// the X server's own idle counter sees only X programs' input, so a key typed into a Wayland
// window would otherwise go unnoticed.

#include "dimmer/gnome/mutter_idle_system.h"

#include "base/dbus_call.h"
#include "dimmer/gnome/mutter_idle_time.h"
#include "dimmer/gnome/mutter_watch.h"

namespace {

class MutterIdleSystem : public IdleSystem {
public:
    // Joined now, in the background, so that the first question finds the bus ready.
    MutterIdleSystem() { m_bus.Get(); }

    std::optional<std::uint32_t> IdleTime() override {
        std::uint32_t idle = 0;
        if (QueryMutterIdleTime(m_bus.Get(), idle)) return idle;
        return std::nullopt;
    }

    bool WatchDelay(std::uint32_t delayMs, std::function<void()> onIdle) override {
        return m_idleWatch.Add(delayMs, std::move(onIdle));
    }
    void StopWatching() override { m_idleWatch.Remove(); }

    bool ArmWake(std::function<void()> onInput) override {
        m_onInput = std::move(onInput);
        return m_activeWatch.Add(0, [this] { OnInput(); });
    }
    void DisarmWake() override {
        m_onInput = nullptr;
        m_activeWatch.Remove();
    }

private:
    void OnInput() {
        // Spent: one call per arming, and the callback may arm again.
        std::function<void()> onInput = std::move(m_onInput);
        m_onInput = nullptr;
        if (onInput) onInput();
    }

    AsyncBus m_bus{G_BUS_TYPE_SESSION};
    MutterWatch m_idleWatch{MutterWatch::Kind::Idle};
    MutterWatch m_activeWatch{MutterWatch::Kind::UserActive};
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<IdleSystem> MakeMutterIdleSystem() { return std::make_unique<MutterIdleSystem>(); }
