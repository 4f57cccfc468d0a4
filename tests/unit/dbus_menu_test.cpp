// The exported menu's answers to calls from the bus, without a bus: what any program on the
// session bus may ask, and what one call may cost.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <string>
#include <vector>

#include "tray/dbus_menu.h"

namespace {

constexpr int kDimNow = 6149;
constexpr int kQuit = 6225;
constexpr int kTitle = DBusMenu::kFirstRowId;
constexpr int kUnknown = 4242;

// A small menu: a title, two commands and a check row.
std::vector<DBusMenu::Row> TestRows() {
    std::vector<DBusMenu::Row> rows(5);
    rows[0].submenu = true;
    rows[0].children = {kTitle, kDimNow, 6300, kQuit};
    rows[1].id = kTitle;
    rows[1].enabled = false;
    rows[1].label = "Quietlight";
    rows[2].id = kDimNow;
    rows[2].label = "Dim Now";
    rows[3].id = 6300;
    rows[3].label = "Start Automatically";
    rows[3].checkable = true;
    rows[4].id = kQuit;
    rows[4].label = "Quit";
    return rows;
}

struct Reply {
    GVariant* value = nullptr;  // owned
    GError* error = nullptr;
    std::vector<int> commands;
    Reply() = default;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() {
        if (value) g_variant_unref(value);
        if (error) g_error_free(error);
    }
    bool Failed(GDBusError code) const {
        return !value && error && g_error_matches(error, G_DBUS_ERROR, code);
    }
};

class DBusMenuCalls : public testing::Test {
protected:
    DBusMenuCalls() : menu([] { return TestRows(); }, [](int) {}) { menu.Refresh(); }

    // Calls METHOD with PARAMS (floating, taken over).
    void Call(Reply& reply, const char* method, GVariant* params) {
        g_variant_ref_sink(params);
        reply.value = menu.Answer(method, params, reply.commands, &reply.error);
        if (reply.value) g_variant_ref_sink(reply.value);
        g_variant_unref(params);
    }

    DBusMenu menu;
};

GVariant* Ints(const std::vector<int>& ids) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

GVariant* Names(const std::vector<std::string>& names) {
    std::vector<const char*> strv;
    for (const std::string& name : names) strv.push_back(name.c_str());
    return g_variant_new_strv(strv.data(), static_cast<gssize>(strv.size()));
}

GVariant* Clicks(const std::vector<int>& ids) {
    GVariantBuilder events;
    g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
    for (int id : ids)
        g_variant_builder_add(&events, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
    return g_variant_builder_end(&events);
}

// The ids of a GetGroupProperties reply, in order.
std::vector<int> AnsweredIds(GVariant* reply) {
    std::vector<int> ids;
    GVariantIter* rows = nullptr;
    g_variant_get(reply, "(a(ia{sv}))", &rows);
    gint32 id = 0;
    while (g_variant_iter_next(rows, "(i@a{sv})", &id, nullptr)) ids.push_back(id);
    g_variant_iter_free(rows);
    return ids;
}

std::vector<int> IntsAt(GVariant* reply, gsize index) {
    GVariant* array = g_variant_get_child_value(reply, index);
    gsize count = 0;
    const auto* ints =
        static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
    std::vector<int> out(ints, ints + count);
    g_variant_unref(array);
    return out;
}

const unsigned kCap = DBusMenu::kMaxArrayEntries;

} // namespace

// Every array a call carries is bounded: at the cap it is answered, one more is refused.
TEST_F(DBusMenuCalls, ArraysBeyondTheCapAreRefused) {
    struct Case {
        const char* method;
        GVariant* (*params)(unsigned count);
    } cases[] = {
        {"GetGroupProperties",
         [](unsigned n) { return g_variant_new("(@ai@as)", Ints(std::vector<int>(n, kDimNow)), Names({})); }},
        {"GetGroupProperties",
         [](unsigned n) {
             return g_variant_new("(@ai@as)", Ints({kDimNow}),
                                  Names(std::vector<std::string>(n, "label")));
         }},
        {"GetLayout",
         [](unsigned n) {
             return g_variant_new("(ii@as)", 0, -1, Names(std::vector<std::string>(n, "label")));
         }},
        {"EventGroup",
         [](unsigned n) { return g_variant_new("(@a(isvu))", Clicks(std::vector<int>(n, kTitle))); }},
        {"AboutToShowGroup",
         [](unsigned n) { return g_variant_new("(@ai)", Ints(std::vector<int>(n, 0))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Reply atCap, beyond;
        Call(atCap, c.method, c.params(kCap));
        EXPECT_NE(atCap.value, nullptr) << (atCap.error ? atCap.error->message : "");
        Call(beyond, c.method, c.params(kCap + 1));
        EXPECT_TRUE(beyond.Failed(G_DBUS_ERROR_LIMITS_EXCEEDED));
    }
    // A call far beyond the cap is refused as cheaply.
    Reply flood;
    Call(flood, "GetGroupProperties",
         g_variant_new("(@ai@as)", Ints(std::vector<int>(100000, kDimNow)), Names({})));
    EXPECT_TRUE(flood.Failed(G_DBUS_ERROR_LIMITS_EXCEEDED));
}

// A row is answered once however often it is asked, in the order first asked; ids of no row
// are left out; no ids at all asks for every row.
TEST_F(DBusMenuCalls, GroupPropertiesAnswerEachRowOnce) {
    Reply repeated, mixed, all;
    Call(repeated, "GetGroupProperties",
         g_variant_new("(@ai@as)", Ints(std::vector<int>(kCap, kDimNow)), Names({"label"})));
    ASSERT_NE(repeated.value, nullptr);
    EXPECT_EQ(AnsweredIds(repeated.value), std::vector<int>{kDimNow});

    Call(mixed, "GetGroupProperties",
         g_variant_new("(@ai@as)", Ints({kQuit, kUnknown, kDimNow, kQuit, 0}), Names({})));
    ASSERT_NE(mixed.value, nullptr);
    EXPECT_EQ(AnsweredIds(mixed.value), (std::vector<int>{kQuit, kDimNow, 0}));

    Call(all, "GetGroupProperties", g_variant_new("(@ai@as)", Ints({}), Names({})));
    ASSERT_NE(all.value, nullptr);
    EXPECT_EQ(AnsweredIds(all.value), (std::vector<int>{0, kTitle, kDimNow, 6300, kQuit}));
}

// A command clicked many times in one group runs once; unknown ids are reported once each.
TEST_F(DBusMenuCalls, EventGroupRunsEachCommandOnce) {
    std::vector<int> ids(kCap - 3, kDimNow);
    ids.insert(ids.end(), {kUnknown, kQuit, kUnknown});
    Reply reply;
    Call(reply, "EventGroup", g_variant_new("(@a(isvu))", Clicks(ids)));
    ASSERT_NE(reply.value, nullptr);
    EXPECT_EQ(reply.commands, (std::vector<int>{kDimNow, kQuit}));
    EXPECT_EQ(IntsAt(reply.value, 0), std::vector<int>{kUnknown});
}

// Errors name what is wrong: an item that does not exist, or a property that an item lacks.
TEST_F(DBusMenuCalls, UnknownItemsAndPropertiesAreErrors) {
    Reply label, noProperty, noItem, show, noShow, group;
    Call(label, "GetProperty", g_variant_new("(is)", kDimNow, "label"));
    ASSERT_NE(label.value, nullptr);
    GVariant* value = nullptr;
    g_variant_get(label.value, "(v)", &value);
    EXPECT_STREQ(g_variant_get_string(value, nullptr), "Dim Now");
    g_variant_unref(value);

    Call(noProperty, "GetProperty", g_variant_new("(is)", kDimNow, "no-such-property"));
    EXPECT_TRUE(noProperty.Failed(G_DBUS_ERROR_UNKNOWN_PROPERTY));
    Call(noItem, "GetProperty", g_variant_new("(is)", kUnknown, "label"));
    EXPECT_TRUE(noItem.Failed(G_DBUS_ERROR_INVALID_ARGS));

    Call(show, "AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(show.value, nullptr);
    EXPECT_TRUE(g_variant_is_of_type(show.value, G_VARIANT_TYPE("(b)")));
    Call(noShow, "AboutToShow", g_variant_new("(i)", kUnknown));
    EXPECT_TRUE(noShow.Failed(G_DBUS_ERROR_INVALID_ARGS));

    Call(group, "AboutToShowGroup", g_variant_new("(@ai)", Ints({0, kUnknown, kDimNow, kUnknown})));
    ASSERT_NE(group.value, nullptr);
    EXPECT_EQ(IntsAt(group.value, 1), std::vector<int>{kUnknown});
}
