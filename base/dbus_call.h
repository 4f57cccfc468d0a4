#pragma once
// D-Bus access that never holds up the event loop: buses are joined in the background and every
// call has a short time-out, so that a hung bus or peer never stalls the tick or the menu.

#include <functional>
#include <gio/gio.h>

// The session or system bus, joined without waiting. Until the connection is up (or when there
// is no such bus, or a bus hangs while it is being joined) `Get` returns null and callers carry
// on as if nobody were there.
class AsyncBus {
public:
    explicit AsyncBus(GBusType type) : m_type(type) {}
    ~AsyncBus();
    AsyncBus(const AsyncBus&) = delete;
    AsyncBus& operator=(const AsyncBus&) = delete;

    // The connection, or null. Without a connection and without an attempt under way (at the
    // first call, after a failure, after the bus went away), starts joining the bus.
    GDBusConnection* Get();
    // Whether a join is under way (its outcome not known yet).
    bool Joining() const { return m_attempt != nullptr; }
    // Called on the event loop each time a join ends: with the connection, or null when the
    // bus could not be joined.
    void SetOnJoined(std::function<void(GDBusConnection*)> onJoined) {
        m_onJoined = std::move(onJoined);
    }

private:
    // Outlives its AsyncBus when the join never ends: the owner is then cleared.
    struct Attempt {
        AsyncBus* owner;
    };
    static void OnJoined(GObject* source, GAsyncResult* result, gpointer data);

    GBusType m_type;
    GDBusConnection* m_bus = nullptr;
    Attempt* m_attempt = nullptr;
    std::function<void(GDBusConnection*)> m_onJoined;
};

// Calls a method without starting the service; the reply (to be unreffed) or null on any error,
// including no bus. Blocks for `timeoutMs` at most.
GVariant* CallDBus(GDBusConnection* bus, const char* name, const char* path, const char* iface,
                   const char* method, GVariant* params, const char* replyType, int timeoutMs);
