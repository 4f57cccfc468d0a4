/*
 * Serves the tray icon to other programs over D-Bus instead of drawing it. Attach has to come
 * first, since it puts the item and its menu on the bus; the first Show then asks the watcher to
 * list the item, and later ones only signal what changed. Hosts fetch the data through
 * OnGetProperty, which reads m_icon, m_tooltip and m_shown at that moment. OnRegistered settles
 * whether the item counts as hosted and, after a refusal or a timeout, calls m_onRefused.
 */
#include "tray/sni_tray.h"

#include <cstdio>
#include <cstring>
#include <wx/image.h>

#include "base/app_names.h"
#include "tray/tray_menu.h"

namespace {

// GDBus answers only for what is declared here, so a property added to this text also needs a
// branch in OnGetProperty that returns the same type.
const char kItemXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
// Used twice, and both must agree: Attach exports the menu at this path and the Menu property
// tells hosts to look there.
constexpr const char* kMenuPath = "/MenuBar";
// A watcher that does not answer within this long is taken as absent.
constexpr int kRegisterTimeoutMs = 5000;

// The element type is spelled out because an empty array has no child to take it from.
GVariant* NoPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

} // namespace

// The D-Bus menu gets two callbacks: one builds a fresh menu on request, the other turns a chosen
// id into the same wxEVT_MENU event that a toolkit menu would send. Both hold a reference to
// `menu`, which must outlive this object.
SniTray::SniTray(TrayMenu& menu)
    : m_menu(menu),
      m_dbusMenu([&menu] { return menu.Build(); },
                 // From the event loop itself rather than inside a D-Bus callback: a command
                 // may open a modal prompt.
                 [&menu](int id) {
                     menu.CallAfter([&menu, id] {
                         wxCommandEvent event(wxEVT_MENU, id);
                         menu.Dispatch(event);
                     });
                 }),
      m_cancel(g_cancellable_new()) {}

SniTray::~SniTray() {
    // A registration call still under way then ends in OnRegistered with a cancelled error, which
    // returns before it touches this object.
    g_cancellable_cancel(m_cancel);
    g_object_unref(m_cancel);
    // Unregistering needs the connection, so it comes before the reference to the bus is given up.
    if (m_registration) g_dbus_connection_unregister_object(m_bus, m_registration);
    if (m_bus) g_object_unref(m_bus);
}

bool SniTray::Attach(GDBusConnection* bus) {
    // A second call registers nothing more and reports how the item's registration went the first
    // time.
    if (m_bus) return m_registration != 0;
    // Parsed once and kept for the life of the program, as the registration refers to it.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&SniTray::OnMethodCall, &SniTray::OnGetProperty,
                                                nullptr, {}};
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    m_registration = g_dbus_connection_register_object(bus, kItemPath, info->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
    // The menu is exported only once the item itself is registered; a registration id of 0 means
    // failure.
    return m_registration && m_dbusMenu.Export(bus, kMenuPath);
}

void SniTray::Show(const wxIcon& icon, const wxString& tooltip) {
    // IsSameAs compares the shared icon data, not the pixels. Showing the stored icon again with a
    // new tooltip, as at the start of a pause, therefore emits NewToolTip alone.
    const bool iconChanged = !m_icon.IsOk() || !icon.IsSameAs(m_icon);
    const std::string text = tooltip.utf8_string();
    const bool tooltipChanged = text != m_tooltip;
    // Stored before any signal goes out, because hosts answer a signal by reading the properties
    // again.
    m_icon = icon;
    m_tooltip = text;
    if (m_shown) {
        if (iconChanged) Emit("NewIcon");
        if (tooltipChanged) Emit("NewToolTip");
        return;
    }
    // Set before Register, since OnRegistered accepts the watcher's answer only while the item is
    // shown.
    m_shown = true;
    Register();
}

void SniTray::Hide() {
    // The watcher offers no way to take an item back: it drops it when the item's name leaves
    // the bus. A hidden item asks for no attention and stays out of a new watcher's list.
    if (m_shown && m_bus)
        g_dbus_connection_emit_signal(m_bus, nullptr, kItemPath, kItemInterface, "NewStatus",
                                      g_variant_new("(s)", "Passive"), nullptr);
    // Cleared after the test above, so a second Hide emits nothing. The object stays on the bus,
    // and the next Show registers it with the watcher again.
    m_shown = false;
    m_registered = false;
}

void SniTray::MenuChanged() {
    if (m_shown) m_dbusMenu.Refresh();
}

void SniTray::Register() {
    if (!m_bus || !m_registration) return;
    // The watcher is given the connection's unique name, of the form ":1.42", and finds the item
    // at the standard path /StatusNotifierItem.
    const char* name = g_dbus_connection_get_unique_name(m_bus);
    g_dbus_connection_call(m_bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                           g_variant_new("(s)", name ? name : ""), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegisterTimeoutMs, m_cancel,
                           &SniTray::OnRegistered, this);
}

void SniTray::OnRegistered(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Released at once because the content is of no interest; below, the pointer is only tested
    // for null.
    if (reply) g_variant_unref(reply);
    // Must be checked before `self` is used: the destructor cancels the call, so `self` may
    // already be destroyed here.
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;  // the tray is gone
    }
    auto* tray = static_cast<SniTray*>(self);
    // An answer that comes after Hide does not make the item hosted.
    tray->m_registered = tray->m_shown && reply;
    if (error) {
        std::fprintf(stderr, "quietlight: the StatusNotifierWatcher refused the tray icon: %s\n",
                     error->message);
        g_error_free(error);
        // Comes last because the callback may switch to another tray and so call Hide on this
        // object. A refusal that arrives after Hide is printed but changes nothing else.
        if (tray->m_shown && tray->m_onRefused) tray->m_onRefused();
    }
}

// For the signals without arguments; NewStatus carries the status and is emitted by Hide itself.
// Without a bus nothing happens.
void SniTray::Emit(const char* signal) {
    if (m_bus)
        g_dbus_connection_emit_signal(m_bus, nullptr, kItemPath, kItemInterface, signal, nullptr,
                                      nullptr);
}

// The icon as ARGB32 in network byte order, as the item's interface has it.
GVariant* SniTray::Pixmaps() const {
    if (!m_icon.IsOk()) return NoPixmaps();
    wxBitmap bitmap;
    bitmap.CopyFromIcon(m_icon);
    const wxImage image = bitmap.ConvertToImage();
    const int width = image.GetWidth(), height = image.GetHeight();
    std::string argb;
    // The cast makes the product a size_t rather than an int. A 22 by 22 icon takes 22 * 22 * 4 =
    // 1936 bytes.
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A masked pixel gets alpha 0 even if the image has an alpha channel as well; without
            // either, each pixel is opaque. An opaque pure red pixel becomes the bytes 255, 255,
            // 0, 0.
            const bool transparent = image.HasMask() && image.IsTransparent(x, y);
            argb += static_cast<char>(transparent      ? 0
                                      : image.HasAlpha() ? image.GetAlpha(x, y)
                                                         : 255);
            argb += static_cast<char>(image.GetRed(x, y));
            argb += static_cast<char>(image.GetGreen(x, y));
            argb += static_cast<char>(image.GetBlue(x, y));
        }
    // The bytes are copied, so `argb` may go at the end of the function. Each new floating value
    // is taken over by the one built around it, which leaves only the returned array for the
    // caller.
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    GVariant* pixmap = g_variant_new("(ii@ay)", width, height, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

GVariant* SniItemAnswer(const char* method, GVariant* /*params*/, GError** error) {
    // The icon has no action of its own: hosts open its menu (ItemIsMenu), and clicks, a
    // request for the context menu or the wheel change nothing.
    if (std::strcmp(method, "ContextMenu") == 0 || std::strcmp(method, "Activate") == 0 ||
        std::strcmp(method, "SecondaryActivate") == 0 || std::strcmp(method, "Scroll") == 0)
        return g_variant_new("()");
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    return nullptr;
}

void SniTray::OnMethodCall(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                           const gchar* /*path*/, const gchar* /*iface*/, const gchar* method,
                           GVariant* params, GDBusMethodInvocation* invocation,
                           gpointer /*self*/) {
    GError* error = nullptr;
    if (GVariant* reply = SniItemAnswer(method, params, &error)) {
        // Takes over the floating reply, whereas the error below stays ours and has to be freed.
        g_dbus_method_invocation_return_value(invocation, reply);
    } else {
        g_dbus_method_invocation_return_gerror(invocation, error);
        g_error_free(error);
    }
}

GVariant* SniTray::OnGetProperty(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                 const gchar* /*path*/, const gchar* /*iface*/, const gchar* name,
                                 GError** /*error*/, gpointer self) {
    const auto* tray = static_cast<const SniTray*>(self);
    const std::string title = kAppName.utf8_string();
    if (std::strcmp(name, "Category") == 0) return g_variant_new_string("ApplicationStatus");
    if (std::strcmp(name, "Id") == 0) return g_variant_new_string("quietlight");
    if (std::strcmp(name, "Title") == 0) return g_variant_new_string(title.c_str());
    // Follows m_shown, so a host that reads the status after Hide gets the same "Passive" that the
    // NewStatus signal carried.
    if (std::strcmp(name, "Status") == 0)
        return g_variant_new_string(tray->m_shown ? "Active" : "Passive");
    if (std::strcmp(name, "WindowId") == 0) return g_variant_new_int32(0);
    if (std::strcmp(name, "IconPixmap") == 0) return tray->Pixmaps();
    if (std::strcmp(name, "OverlayIconPixmap") == 0 ||
        std::strcmp(name, "AttentionIconPixmap") == 0)
        return NoPixmaps();
    if (std::strcmp(name, "IconThemePath") == 0 || std::strcmp(name, "IconName") == 0 ||
        std::strcmp(name, "OverlayIconName") == 0 || std::strcmp(name, "AttentionIconName") == 0 ||
        std::strcmp(name, "AttentionMovieName") == 0)
        return g_variant_new_string("");
    // The fields are icon name, pixmaps, title and text; the tooltip goes in as the title.
    if (std::strcmp(name, "ToolTip") == 0)
        return g_variant_new("(s@a(iiay)ss)", "", NoPixmaps(), tray->m_tooltip.c_str(), "");
    if (std::strcmp(name, "ItemIsMenu") == 0) return g_variant_new_boolean(TRUE);
    if (std::strcmp(name, "Menu") == 0) return g_variant_new_object_path(kMenuPath);
    return nullptr;
}
