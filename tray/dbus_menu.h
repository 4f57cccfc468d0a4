#pragma once
// A wxMenu offered to other programs over D-Bus (com.canonical.dbusmenu), the way
// StatusNotifierItem hosts read and drive an item's menu. A host keeps the layout it read until
// told of a new one, so the menu is built again whenever it may have changed (Refresh) and the
// host is told when it did.

#include <functional>
#include <gio/gio.h>
#include <string>
#include <vector>

class wxMenu;

class DBusMenu {
public:
    // `build` makes a new menu (taken over here); `onClicked` runs the command of an id. Item
    // ids are the menu's command ids; rows without one (title, separators, submenus) get ids of
    // their own, from kFirstRowId, in the order of the rows.
    DBusMenu(std::function<wxMenu*()> build, std::function<void(int)> onClicked);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    static constexpr int kFirstRowId = 1000000;

    // Offers the menu at `path` on `bus`; false when it cannot be registered there.
    bool Export(GDBusConnection* bus, const char* path);
    // Builds the menu again; when it differs from the one offered, offers the new one and tells
    // the hosts. True when it changed (never before the first call has read the menu).
    bool Refresh();

    // The most entries an array argument of one call may hold (ids, property names, events).
    // The menu has a few dozen rows of a handful of properties each, so a host never asks more;
    // anything on the session bus may call, and a larger call is refused rather than answered
    // at a cost in memory and time that the caller chose.
    static constexpr unsigned kMaxArrayEntries = 256;

    // The answer to one call of the menu's interface, apart from the bus: a new floating reply,
    // or null with `error` set. The commands of the rows clicked are added to `commands`, to run
    // once the reply has left.
    GVariant* Answer(const char* method, GVariant* params, std::vector<int>& commands,
                     GError** error);

    struct Row {
        int id = 0;
        int parent = 0;
        bool separator = false;
        bool submenu = false;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        std::string label;  // with the dbusmenu mnemonic marker '_'
        std::vector<int> children;
    };

    // The same menu made of rows directly (root first, as MenuRows gives them).
    DBusMenu(std::function<std::vector<Row>()> rows, std::function<void(int)> onClicked);

private:
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* iface, const gchar* method, GVariant* params,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* iface, const gchar* name, GError** error,
                                   gpointer self);
    void HandleCall(const gchar* method, GVariant* params, GDBusMethodInvocation* invocation);
    static const Row* Find(const std::vector<Row>& rows, int id);
    static GVariant* Properties(const Row& row, const char* const* names);
    static GVariant* Layout(const std::vector<Row>& rows, const Row& row, int depth,
                            const char* const* names);
    // Whether the item exists; a click on a command is remembered in `commands`, once.
    bool TakeEvent(int id, const char* eventId, std::vector<int>& commands) const;

    // One function per method of the interface, in the order it lists them, each answering as
    // Answer does; Answer finds them by name in one table.
    using MethodAnswer = GVariant* (DBusMenu::*)(GVariant* params, std::vector<int>& commands,
                                                 GError** error);
    GVariant* GetLayout(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* GetGroupProperties(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* GetProperty(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* Event(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* EventGroup(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* AboutToShow(GVariant* params, std::vector<int>& commands, GError** error);
    GVariant* AboutToShowGroup(GVariant* params, std::vector<int>& commands, GError** error);
    // The commands run once the reply has left: a command may end the program or open a
    // modal prompt, and the host that sent the event gets its answer first.
    void RunAfterReply(std::vector<int> commands);
    static void OnFlushed(GObject* source, GAsyncResult* result, gpointer data);

    std::function<std::vector<Row>()> m_build;
    std::function<void(int)> m_onClicked;
    std::vector<Row> m_rows;  // m_rows[0] is the root, id 0
    guint m_revision = 1;
    GDBusConnection* m_bus = nullptr;
    std::string m_path;
    guint m_registration = 0;
    GCancellable* m_cancel;
};

// The rows of a menu, root first; labels converted to the dbusmenu mnemonic marker.
std::vector<DBusMenu::Row> MenuRows(wxMenu& menu);
