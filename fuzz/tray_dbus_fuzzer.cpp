// The calls any program on the session bus may make to the tray item: its StatusNotifierItem
// methods and its dbusmenu, answered without a bus.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/call_input.h"
#include "fuzz/fuzz_support.h"
#include "tray/dbus_menu.h"
#include "tray/sni_tray.h"

namespace {

constexpr Method kMethods[] = {
    {"GetLayout", "(iias)", "(u(ia{sv}av))"},
    {"GetGroupProperties", "(aias)", "(a(ia{sv}))"},
    {"GetProperty", "(is)", "(v)"},
    {"Event", "(isvu)", "()"},
    {"EventGroup", "(a(isvu))", "(ai)"},
    {"AboutToShow", "(i)", "(b)"},
    {"AboutToShowGroup", "(ai)", "(aiai)"},
    {"ContextMenu", "(ii)", "()"},
    {"Activate", "(ii)", "()"},
    {"SecondaryActivate", "(ii)", "()"},
    {"Scroll", "(is)", "()"},
};
constexpr std::size_t kMenuMethods = 7;

constexpr int kTitle = DBusMenu::kFirstRowId;
constexpr int kSubmenu = DBusMenu::kFirstRowId + 1;
constexpr int kSeparator = DBusMenu::kFirstRowId + 2;

// The tray menu's shape: a title, commands, a check row, a submenu of choices, a separator.
// The check row changes with every other build, as the start-up entry may.
std::vector<DBusMenu::Row> MenuRows(unsigned build) {
    std::vector<DBusMenu::Row> rows(9);
    rows[0].submenu = true;
    rows[0].children = {kTitle, 6149, 6300, kSubmenu, kSeparator, 6225};
    rows[1].id = kTitle;
    rows[1].enabled = false;
    rows[1].label = "Quietlight";
    rows[2].id = 6149;
    rows[2].label = "_Dim Now";
    rows[3].id = 6300;
    rows[3].label = "Start Automatically";
    rows[3].checkable = true;
    rows[3].checked = build % 2;
    rows[4].id = kSubmenu;
    rows[4].submenu = true;
    rows[4].label = "_Pause";
    rows[4].children = {6401, 6402};
    rows[5].id = 6401;
    rows[5].parent = kSubmenu;
    rows[5].label = "For 30 minutes";
    rows[6].id = 6402;
    rows[6].parent = kSubmenu;
    rows[6].label = "Disabled";
    rows[6].enabled = false;
    rows[7].id = kSeparator;
    rows[7].separator = true;
    rows[8].id = 6225;
    rows[8].label = "_Quit";
    return rows;
}

bool IsCommand(int id) {
    for (const DBusMenu::Row& row : MenuRows(0))
        if (row.id == id) return id < DBusMenu::kFirstRowId && row.enabled && !row.submenu;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned builds = 0;
    std::vector<int> run;
    DBusMenu menu([&builds] { return MenuRows(builds++); }, [&run](int id) { run.push_back(id); });
    menu.Refresh();
    CallReader input(data, size);
    Call call;
    for (int calls = 0; calls < 64 && input.Next(kMethods, std::size(kMethods), call); ++calls) {
        const bool ofMenu = call.method < kMethods + kMenuMethods;
        std::vector<int> commands;
        GError* error = nullptr;
        GVariant* reply = ofMenu ? menu.Answer(call.method->name, call.params, commands, &error)
                                 : SniItemAnswer(call.method->name, call.params, &error);
        // A reply has the type the interface declares, else GDBus refuses to send it; a
        // failure says why.
        FUZZ_ASSERT(!reply != !error);
        if (reply) {
            g_variant_ref_sink(reply);
            FUZZ_ASSERT(g_variant_is_of_type(reply, G_VARIANT_TYPE(call.method->out)),
                        call.method->name);
            g_variant_unref(reply);
        } else {
            FUZZ_ASSERT(error->domain == G_DBUS_ERROR);
            g_error_free(error);
        }
        // Only an enabled command is ever run, and once per call.
        for (int id : commands) {
            FUZZ_ASSERT(IsCommand(id));
            FUZZ_ASSERT(std::count(commands.begin(), commands.end(), id) == 1);
        }
        g_variant_unref(call.params);
    }
    // The commands run only once a reply has left, on the bus: none here.
    FUZZ_ASSERT(run.empty());
    return 0;
}
