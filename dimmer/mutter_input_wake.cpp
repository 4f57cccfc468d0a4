// Input wake-up from GNOME's idle monitor: a user-active watch fires once, at the next input of
// any device, whichever window it goes to. Under XWayland the X server's own idle counter sees
// only X programs' input, so a key typed into a Wayland window would otherwise go unnoticed.

#include "dimmer/input_wake.h"
#include "dimmer/mutter_watch.h"

namespace {

class MutterInputWake : public InputWake {
public:
    bool Arm(std::function<void()> onInput) override {
        m_onInput = std::move(onInput);
        return m_watch.Add(0, [this] { OnInput(); });
    }
    void Disarm() override {
        m_onInput = nullptr;
        m_watch.Remove();
    }

private:
    void OnInput() {
        // Spent: one call per arming, and the callback may arm again.
        std::function<void()> onInput = std::move(m_onInput);
        m_onInput = nullptr;
        if (onInput) onInput();
    }

    MutterWatch m_watch{MutterWatch::Kind::UserActive};
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<InputWake> MakeMutterInputWake() { return std::make_unique<MutterInputWake>(); }
