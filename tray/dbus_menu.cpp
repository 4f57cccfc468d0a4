/*
 * Offers a wxWidgets menu to a desktop's tray host as a com.canonical.dbusmenu object on a GDBus
 * connection. The menu is flattened into rows that refer to each other by id, and the host's
 * questions are answered from that stored copy. The first method call fills the copy. Later, a
 * host about to show the menu has it built again and compared, and a difference raises the
 * revision and is signalled. Clicks are gathered while a call is answered and reach the click
 * handler only after the reply has been flushed to the bus.
 */
#include "tray/dbus_menu.h"

#include <algorithm>
#include <cstring>
#include <wx/menu.h>

namespace {

// GDBus checks incoming calls against this description before they reach the handlers, so the
// g_variant_get formats below can rely on these argument types. A signature changed here must be
// changed in the matching handler too.
const char kMenuXml[] = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// Must stay equal to the interface name in kMenuXml, or hosts listening on that interface miss the
// LayoutUpdated signal.
constexpr const char* kInterface = "com.canonical.dbusmenu";

// wxWidgets marks a mnemonic with '&' ("&&" for the character), dbusmenu with '_' ("__").
std::string DBusMenuLabel(const wxString& label) {
    // Scanning byte by byte works on UTF-8, since '&' and '_' never occur inside a multi-byte
    // character. For example, "Cut && &Paste_all" becomes "Cut & _Paste__all".
    const std::string text = label.utf8_string();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                // Steps over the second '&' of the pair, which would otherwise be read as the
                // start of a mnemonic.
                ++i;
            } else {
                out += '_';
            }
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Walks the menu depth first, so a submenu's row comes before the rows inside it. nextRowId is
// shared through the whole recursion, which keeps the generated ids unique across nested menus.
void AddRows(const wxMenu& menu, int parent, std::vector<DBusMenu::Row>& rows, int& nextRowId) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        DBusMenu::Row row;
        row.parent = parent;
        row.separator = item->IsSeparator();
        row.submenu = item->IsSubMenu();
        // Only a command id can reach a handler; any other row (the menu's title) is a heading.
        const bool command = !row.separator && !row.submenu && item->GetId() > 0 &&
                             item->GetId() < DBusMenu::kFirstRowId;
        // Commands keep their own id, so a click can be passed on unchanged; other rows are
        // numbered from kFirstRowId upwards in walk order. An unchanged menu therefore gets the
        // same ids at each build, which the comparison in Refresh depends on.
        row.id = command ? item->GetId() : nextRowId++;
        row.enabled = item->IsEnabled() && (command || row.submenu);
        row.checkable = item->IsCheckable();
        row.checked = row.checkable && item->IsChecked();
        if (!row.separator) row.label = DBusMenuLabel(item->GetItemLabel());
        const std::size_t index = rows.size();
        rows.push_back(row);
        // The parent is the root (0) or a submenu (kFirstRowId or above), so its id can't be
        // mistaken for that of a command row. Children are appended in menu order, which is the
        // order Layout sends them in.
        for (DBusMenu::Row& r : rows)
            if (r.id == parent) r.children.push_back(row.id);
        if (row.submenu) AddRows(*item->GetSubMenu(), rows[index].id, rows, nextRowId);
    }
}

// `id` added to `ids` unless it is there already.
void AddOnce(std::vector<int>& ids, int id) {
    // The order of first appearance is kept, and a linear search is enough for lists capped by
    // kMaxArrayEntries.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// `names` ends with a null pointer. A null or empty list means that no filter was given, so every
// property is wanted.
bool Wanted(const char* const* names, const char* name) {
    if (!names || !names[0]) return true;
    for (; *names; ++names)
        if (std::strcmp(*names, name) == 0) return true;
    return false;
}

} // namespace

// Row 0 is the invisible root, so even an empty menu gives one row, and an empty vector is left to
// mean that there is no menu. With K for kFirstRowId, a menu of command 5, a separator and a
// submenu holding command 6 gives the rows 0, 5, K, K+1, 6; the root's children are 5, K, K+1 and
// the child of K+1 is 6.
std::vector<DBusMenu::Row> MenuRows(wxMenu& menu) {
    std::vector<DBusMenu::Row> rows(1);
    rows[0].submenu = true;
    int nextRowId = DBusMenu::kFirstRowId;
    AddRows(menu, 0, rows, nextRowId);
    return rows;
}

// `build` hands over ownership of the menu, which is deleted as soon as its rows are copied. A
// null menu becomes an empty vector: Answer then tries again at the next call, and Refresh keeps
// the rows it has.
DBusMenu::DBusMenu(std::function<wxMenu*()> build, std::function<void(int)> onClicked)
    : DBusMenu(
          [build = std::move(build)] {
              wxMenu* menu = build();
              if (!menu) return std::vector<Row>();
              std::vector<Row> rows = MenuRows(*menu);
              delete menu;
              return rows;
          },
          std::move(onClicked)) {}

DBusMenu::DBusMenu(std::function<std::vector<Row>()> rows, std::function<void(int)> onClicked)
    : m_build(std::move(rows)), m_onClicked(std::move(onClicked)), m_cancel(g_cancellable_new()) {}

// Cancelling comes first: a flush still under way then ends as cancelled, and OnFlushed leaves the
// destroyed menu alone. The object must be unregistered while the connection is still held,
// because GDBus has `this` as a bare pointer.
DBusMenu::~DBusMenu() {
    g_cancellable_cancel(m_cancel);
    g_object_unref(m_cancel);
    if (m_registration) g_dbus_connection_unregister_object(m_bus, m_registration);
    if (m_bus) g_object_unref(m_bus);
}

bool DBusMenu::Export(GDBusConnection* bus, const char* path) {
    // A menu is exported once; a further call succeeds without looking at its bus or path. After a
    // failure nothing has been stored, so Export can be called again.
    if (m_registration) return true;
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&DBusMenu::OnMethodCall, &DBusMenu::OnGetProperty,
                                                nullptr, {}};
    m_registration = g_dbus_connection_register_object(bus, path, info->interfaces[0], &vtable,
                                                       this, nullptr, nullptr);
    if (!m_registration) return false;
    // Own reference, so that the connection outlives the registration and the destructor can still
    // unregister on it.
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    m_path = path;
    return true;
}

// Returns true only when the rows were replaced. That frees the old rows, so a Row pointer from
// Find must not be used after this call.
bool DBusMenu::Refresh() {
    // Nobody has read the menu yet: the first call that does builds it as it is then.
    if (m_rows.empty()) return false;
    std::vector<Row> rows = m_build();
    if (rows.empty()) return false;
    // The full layouts are compared, with every level and property, so a difference counts exactly
    // when a host could see it. Layout returns a floating value; sinking it gives a reference that
    // can be dropped after the comparison.
    GVariant* before = g_variant_ref_sink(Layout(m_rows, m_rows[0], -1, nullptr));
    GVariant* after = g_variant_ref_sink(Layout(rows, rows[0], -1, nullptr));
    const bool same = g_variant_equal(before, after);
    g_variant_unref(before);
    g_variant_unref(after);
    if (same) return false;
    m_rows = std::move(rows);
    ++m_revision;
    // The signal names parent 0, the root, so the host reads the whole menu again. It is sent
    // before the reply to the AboutToShow call that caused it.
    if (m_bus)
        g_dbus_connection_emit_signal(m_bus, nullptr, m_path.c_str(), kInterface, "LayoutUpdated",
                                      g_variant_new("(ui)", m_revision, 0), nullptr);
    return true;
}

// The pointer leads into `rows` and is valid only while that vector is unchanged.
const DBusMenu::Row* DBusMenu::Find(const std::vector<Row>& rows, int id) {
    for (const Row& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

GVariant* DBusMenu::Properties(const Row& row, const char* const* names) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    // Values arrive floating. The builder takes over one that is wanted; any other must be sunk
    // and released here, or it would leak.
    auto add = [&](const char* name, GVariant* value) {
        if (Wanted(names, name))
            g_variant_builder_add(&props, "{sv}", name, value);
        else
            g_variant_unref(g_variant_ref_sink(value));
    };
    if (row.id == 0) {
        add("children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&props);
    }
    if (row.separator) {
        add("type", g_variant_new_string("separator"));
        return g_variant_builder_end(&props);
    }
    add("label", g_variant_new_string(row.label.c_str()));
    add("enabled", g_variant_new_boolean(row.enabled));
    add("visible", g_variant_new_boolean(TRUE));
    if (row.submenu) add("children-display", g_variant_new_string("submenu"));
    // The toggle properties are sent only for checkable rows, so asking any other row for
    // "toggle-state" through GetProperty ends in an unknown-property error.
    if (row.checkable) {
        add("toggle-type", g_variant_new_string("checkmark"));
        add("toggle-state", g_variant_new_int32(row.checked ? 1 : 0));
    }
    return g_variant_builder_end(&props);
}

// `depth` counts the levels below `row`: 0 gives no children and a negative number gives all of
// them. With depth 1 at the root, its children are called with 0, so a submenu appears with an
// empty child list. A negative depth is passed on as -1 and so never counts down to 0.
GVariant* DBusMenu::Layout(const std::vector<Row>& rows, const Row& row, int depth,
                           const char* const* names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (depth != 0)
        for (int id : row.children)
            if (const Row* child = Find(rows, id))
                g_variant_builder_add(&children, "v",
                                      Layout(rows, *child, depth < 0 ? -1 : depth - 1, names));
    return g_variant_new("(i@a{sv}av)", row.id, Properties(row, names), &children);
}

// False means that the id is unknown. Events other than "clicked", and clicks on disabled rows or
// headings, are accepted without effect, so the host gets no error for them.
bool DBusMenu::TakeEvent(int id, const char* eventId, std::vector<int>& commands) const {
    const Row* row = Find(m_rows, id);
    if (!row) return false;
    if (std::strcmp(eventId, "clicked") == 0 && row->enabled && !row->submenu &&
        !row->separator && id < kFirstRowId)
        AddOnce(commands, id);
    return true;
}

namespace {
// Allocated for one flush and deleted by OnFlushed. `menu` is not owned and may be dangling once
// the flush has been cancelled.
struct PendingCommands {
    DBusMenu* menu;
    std::vector<int> commands;
};
} // namespace

// A command may quit the program or take long, so the host's reply is flushed out first. Without
// commands there is no flush at all.
void DBusMenu::RunAfterReply(std::vector<int> commands) {
    if (commands.empty()) return;
    g_dbus_connection_flush(m_bus, m_cancel, &DBusMenu::OnFlushed,
                            new PendingCommands{this, std::move(commands)});
}

void DBusMenu::OnFlushed(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingCommands*>(data);
    GError* error = nullptr;
    g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, &error);
    // Cancelled: the menu is gone. Any other failure: the bus is, and the commands still run.
    const bool gone = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    if (!gone)
        for (int id : pending->commands) pending->menu->m_onClicked(id);
    delete pending;
}

void DBusMenu::OnMethodCall(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                            const gchar* /*path*/, const gchar* /*iface*/, const gchar* method,
                            GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<DBusMenu*>(self)->HandleCall(method, params, invocation);
}

namespace {

void NoItem(GError** error, int id) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

// Whether the array child `index` of `params` holds more than one call may ask (`error` set).
bool TooMany(GVariant* params, gsize index, const char* what, GError** error) {
    // Counted before any entry is handled, because each id costs a search through the rows.
    // Exactly kMaxArrayEntries entries still pass; one more is refused.
    GVariant* array = g_variant_get_child_value(params, index);
    const gsize count = g_variant_n_children(array);
    g_variant_unref(array);
    if (count <= DBusMenu::kMaxArrayEntries) return false;
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                "%" G_GSIZE_FORMAT " %s in one call; at most %u", count, what,
                DBusMenu::kMaxArrayEntries);
    return true;
}

// Copies the numbers, so `ids` may go out of scope afterwards. An empty list still yields a value
// of type "ai", as the reply formats require.
GVariant* IntArray(const std::vector<int>& ids) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

} // namespace

void DBusMenu::HandleCall(const gchar* method, GVariant* params,
                          GDBusMethodInvocation* invocation) {
    std::vector<int> commands;
    GError* error = nullptr;
    // Answer must either return a reply or set `error`, since the other branch uses the error
    // unchecked. Either way the invocation is answered once, before the commands are scheduled.
    if (GVariant* reply = Answer(method, params, commands, &error)) {
        g_dbus_method_invocation_return_value(invocation, reply);
    } else {
        g_dbus_method_invocation_return_gerror(invocation, error);
        g_error_free(error);
    }
    RunAfterReply(std::move(commands));
}

GVariant* DBusMenu::Answer(const char* method, GVariant* params, std::vector<int>& commands,
                           GError** error) {
    static const struct {
        const char* name;
        MethodAnswer answer;
    } kMethods[] = {
        {"GetLayout", &DBusMenu::GetLayout},
        {"GetGroupProperties", &DBusMenu::GetGroupProperties},
        {"GetProperty", &DBusMenu::GetProperty},
        {"Event", &DBusMenu::Event},
        {"EventGroup", &DBusMenu::EventGroup},
        {"AboutToShow", &DBusMenu::AboutToShow},
        {"AboutToShowGroup", &DBusMenu::AboutToShowGroup},
    };
    // The name is matched before the menu is built, so an unknown method never triggers a build.
    for (const auto& entry : kMethods) {
        if (std::strcmp(method, entry.name) != 0) continue;
        // Built at the first call that reads it rather than when it is offered: it would hold
        // up the tray icon at start-up, and a desktop whose tray never asks never needs it.
        if (m_rows.empty()) m_rows = m_build();
        return (this->*entry.answer)(params, commands, error);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    return nullptr;
}

GVariant* DBusMenu::GetLayout(GVariant* params, std::vector<int>& /*commands*/, GError** error) {
    if (TooMany(params, 2, "property names", error)) return nullptr;
    gint32 parent = 0, depth = -1;
    const gchar** names = nullptr;
    // "^a&s" allocates only the array; the strings still belong to `params`. Hence the plain
    // g_free below, once Layout has read the names.
    g_variant_get(params, "(ii^a&s)", &parent, &depth, &names);
    const Row* row = Find(m_rows, parent);
    GVariant* reply = nullptr;
    if (row)
        reply = g_variant_new("(u@(ia{sv}av))", m_revision, Layout(m_rows, *row, depth, names));
    else
        NoItem(error, parent);
    g_free(names);
    return reply;
}

// Each row asked is answered once, in the order first asked; ids of no row are left out.
GVariant* DBusMenu::GetGroupProperties(GVariant* params, std::vector<int>& /*commands*/,
                                       GError** error) {
    if (TooMany(params, 0, "ids", error) || TooMany(params, 1, "property names", error))
        return nullptr;
    GVariant* ids = g_variant_get_child_value(params, 0);
    const gchar** names = nullptr;
    g_variant_get_child(params, 1, "^a&s", &names);
    gsize count = 0;
    const auto* asked =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    // Indexed by a row's position in m_rows, not by its id. Asked for 6, 5, 6 and 99, where 99 is
    // no row, the reply holds 6 and then 5.
    std::vector<bool> answered(m_rows.size(), false);
    auto answer = [&](const Row* row) {
        if (!row || answered[row - m_rows.data()]) return;
        answered[row - m_rows.data()] = true;
        g_variant_builder_add(&out, "(i@a{sv})", row->id, Properties(*row, names));
    };
    // No ids at all asks for every row.
    if (count == 0)
        for (const Row& row : m_rows) answer(&row);
    // `asked` points into the memory of `ids`, which is therefore released only after this loop.
    for (gsize i = 0; i < count; ++i) answer(Find(m_rows, asked[i]));
    g_free(names);
    g_variant_unref(ids);
    return g_variant_new("(a(ia{sv}))", &out);
}

GVariant* DBusMenu::GetProperty(GVariant* params, std::vector<int>& /*commands*/, GError** error) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    const Row* row = Find(m_rows, id);
    if (!row) {
        NoItem(error, id);
        return nullptr;
    }
    // A filter of one name lets Properties decide whether this row has the property, so
    // GetProperty and GetLayout give the same values.
    const char* names[] = {name, nullptr};
    GVariant* props = g_variant_ref_sink(Properties(*row, names));
    // The lookup returns a reference of its own, so `value` outlives `props`; it is released once
    // the reply holds it.
    GVariant* value = g_variant_lookup_value(props, name, nullptr);
    g_variant_unref(props);
    if (!value) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY,
                    "menu item %d has no property \"%s\"", id, name);
        return nullptr;
    }
    GVariant* reply = g_variant_new("(v)", value);
    g_variant_unref(value);
    return reply;
}

GVariant* DBusMenu::Event(GVariant* params, std::vector<int>& commands, GError** error) {
    gint32 id = 0;
    const gchar* eventId = nullptr;
    g_variant_get(params, "(i&svu)", &id, &eventId, nullptr, nullptr);
    if (TakeEvent(id, eventId, commands)) return g_variant_new("()");
    NoItem(error, id);
    return nullptr;
}

// Unknown ids don't fail the call as they do in Event; they are listed in the reply. Clicks on 5,
// 5 and 99, with 5 an enabled command and 99 no row, run command 5 once and report 99 once.
GVariant* DBusMenu::EventGroup(GVariant* params, std::vector<int>& commands, GError** error) {
    if (TooMany(params, 0, "events", error)) return nullptr;
    GVariantIter* events = nullptr;
    g_variant_get(params, "(a(isvu))", &events);
    std::vector<int> unknown;
    gint32 id = 0;
    const gchar* eventId = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, nullptr, nullptr))
        if (!TakeEvent(id, eventId, commands)) AddOnce(unknown, id);
    g_variant_iter_free(events);
    return g_variant_new("(@ai)", IntArray(unknown));
}

GVariant* DBusMenu::AboutToShow(GVariant* params, std::vector<int>& /*commands*/, GError** error) {
    gint32 id = 0;
    g_variant_get(params, "(i)", &id);
    // An id of the menu as the host has it, before it is built again.
    if (!Find(m_rows, id)) {
        NoItem(error, id);
        return nullptr;
    }
    // The moment a host opens the menu: its marks must show the state now (the start-up
    // entry may have been changed by another program).
    return g_variant_new("(b)", Refresh());
}

GVariant* DBusMenu::AboutToShowGroup(GVariant* params, std::vector<int>& /*commands*/,
                                     GError** error) {
    if (TooMany(params, 0, "ids", error)) return nullptr;
    GVariant* ids = g_variant_get_child_value(params, 0);
    gsize count = 0;
    const auto* asked =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    std::vector<int> unknown;
    // Ids are checked against the rows the host knows, so this must come before Refresh replaces
    // them.
    for (gsize i = 0; i < count; ++i)
        if (!Find(m_rows, asked[i])) AddOnce(unknown, asked[i]);
    g_variant_unref(ids);
    std::vector<int> updates;
    // One rebuild serves the whole group. Since it covers the entire menu, a change is reported
    // for the root, 0, rather than for the ids asked.
    if (Refresh()) updates.push_back(0);
    return g_variant_new("(@ai@ai)", IntArray(updates), IntArray(unknown));
}

// The values are fixed and do not touch the rows, so reading a property doesn't cause the menu to
// be built. A property added to kMenuXml needs a branch here.
GVariant* DBusMenu::OnGetProperty(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                  const gchar* /*path*/, const gchar* /*iface*/,
                                  const gchar* name, GError** /*error*/, gpointer /*self*/) {
    if (std::strcmp(name, "Version") == 0) return g_variant_new_uint32(3);
    if (std::strcmp(name, "TextDirection") == 0) return g_variant_new_string("ltr");
    if (std::strcmp(name, "Status") == 0) return g_variant_new_string("normal");
    if (std::strcmp(name, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
    return nullptr;
}
